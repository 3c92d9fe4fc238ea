/*
 * Posts each notification to a serial worker, which sends it through send_ (NotifyDesktop by
 * default) and reports any failure to onFailed_.
 */
#include "notify/NotificationSender.h"

#include <utility>

namespace jetdesk {

NotificationSender::NotificationSender(FailureReport onFailed, Send send)
    : onFailed_(std::move(onFailed)), send_(std::move(send)) {
  if (!send_) {
    send_ = [](const DesktopNotification& notification, std::string& reason) {
      return NotifyDesktop(notification, reason);
    };
  }
}

void NotificationSender::Post(DesktopNotification notification) {
  worker_.Post([this, notification = std::move(notification)] {
    std::string reason;
    // When no onFailed_ was given, a failed send is dropped without a word.
    if (!send_(notification, reason) && onFailed_) onFailed_(reason);
  });
}

}  // namespace jetdesk
