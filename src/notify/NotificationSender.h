#pragma once
// Sends desktop notifications one after another on a thread of its own, so that whoever
// posts one (the print thread, the window) never waits for the bus or a slow server.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "notify/DesktopNotify.h"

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
  // Drops what still waits and lets the notification being sent finish (at most its
  // time-out).
  ~NotificationSender();
  NotificationSender(const NotificationSender&) = delete;
  NotificationSender& operator=(const NotificationSender&) = delete;

  // Queues `notification` and returns at once; any thread.
  void Post(DesktopNotification notification);

 private:
  void Run();

  FailureReport onFailed_;
  Send send_;
  std::mutex mutex_;                         // guards waiting_ and stopping_
  std::condition_variable posted_;           // a notification or the stop arrived
  std::deque<DesktopNotification> waiting_;  // posted, not yet sent; oldest first
  bool stopping_ = false;                    // the destructor runs
  std::thread thread_;                       // started last, once everything above exists
};

}  // namespace jetdesk
