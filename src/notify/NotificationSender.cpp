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
  thread_ = std::thread([this] { Run(); });
}

NotificationSender::~NotificationSender() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  posted_.notify_one();
  thread_.join();
}

void NotificationSender::Post(DesktopNotification notification) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (waiting_.size() == kMostWaiting) waiting_.pop_front();
    waiting_.push_back(std::move(notification));
  }
  posted_.notify_one();
}

void NotificationSender::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    posted_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    DesktopNotification next = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    std::string reason;
    if (!send_(next, reason) && onFailed_) onFailed_(reason);
    lock.lock();
  }
}

}  // namespace jetdesk
