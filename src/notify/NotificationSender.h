#pragma once
// Sends desktop notifications one after another on a thread of its own, so that whoever
// posts one (the print thread, the window) never waits for the bus or a slow server.

#include <cstddef>
#include <functional>
#include <string>

#include "notify/DesktopNotify.h"
#include "platform/SerialWorker.h"

namespace jetdesk {

class NotificationSender {
 public:
  // Sends one notification; false with `reason` when it did not arrive.
  using Send = std::function<bool(const DesktopNotification& notification, std::string& reason)>;
  // Told why a notification did not arrive; on the sender's thread.
  using FailureReport = std::function<void(const std::string& reason)>;

  // Most notifications kept waiting; when a desktop does not answer, the oldest waiting
  // one is dropped rather than let them pile up.
  static constexpr size_t kMostWaiting = 8;

  // `send` defaults to NotifyDesktop with its usual time-out; `onFailed` may be empty.
  explicit NotificationSender(FailureReport onFailed = {}, Send send = {});
  NotificationSender(const NotificationSender&) = delete;
  NotificationSender& operator=(const NotificationSender&) = delete;

  // Queues `notification` and returns at once; any thread.
  void Post(DesktopNotification notification);

 private:
  FailureReport onFailed_;  // told of each notification that did not arrive
  Send send_;               // sends one notification
  // Sends them in turn. Declared last, so it stops first: what still waits is dropped and
  // the notification being sent finishes (at most its time-out).
  SerialWorker worker_{kMostWaiting};
};

}  // namespace jetdesk
