// The sender's thread: posting never waits for a send in progress, notifications go out
// in order, a pile-up keeps the newest, and failures are reported.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "notify/NotificationSender.h"

namespace jetdesk {
namespace {

// A desktop that takes each notification only when the test lets it.
class GatedDesktop {
 public:
  bool Send(const DesktopNotification& notification, std::string& reason) {
    std::unique_lock lock(mutex_);
    arrived_.push_back(notification.summary);
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    reason = "refused " + notification.summary;
    return notification.body != "refuse";
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `count` notifications have arrived (the sender's thread is then held in
  // the last one until Open).
  void WaitForArrivals(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return arrived_.size() >= count; });
  }
  std::vector<std::string> Arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> arrived_;  // summaries, in order of arrival
  bool open_ = false;
};

NotificationSender::Send Through(GatedDesktop& desktop) {
  return [&desktop](const DesktopNotification& notification, std::string& reason) {
    return desktop.Send(notification, reason);
  };
}

TEST(NotificationSenderTest, PostReturnsWhileASendHangsAndAPileUpKeepsTheNewest) {
  GatedDesktop desktop;
  {
    NotificationSender sender({}, Through(desktop));
    sender.Post({"first", "", false});
    desktop.WaitForArrivals(1);
    // The desktop holds "first"; these only queue.
    const size_t posted = NotificationSender::kMostWaiting + 2;
    for (size_t i = 0; i < posted; ++i) sender.Post({"n" + std::to_string(i), "", false});
    desktop.Open();
    desktop.WaitForArrivals(1 + NotificationSender::kMostWaiting);
  }
  std::vector<std::string> expected = {"first"};
  for (size_t i = 2; i < NotificationSender::kMostWaiting + 2; ++i) {
    expected.push_back("n" + std::to_string(i));
  }
  EXPECT_EQ(desktop.Arrived(), expected);
}

TEST(NotificationSenderTest, FailuresAreReportedWithTheirReason) {
  GatedDesktop desktop;
  desktop.Open();
  std::mutex mutex;
  std::condition_variable reported;
  std::vector<std::string> reasons;
  {
    NotificationSender sender(
        [&](const std::string& reason) {
          std::lock_guard lock(mutex);
          reasons.push_back(reason);
          reported.notify_all();
        },
        Through(desktop));
    sender.Post({"kept", "", false});
    sender.Post({"dropped", "refuse", true});
    std::unique_lock lock(mutex);
    reported.wait(lock, [&] { return !reasons.empty(); });
  }
  EXPECT_EQ(reasons, std::vector<std::string>{"refused dropped"});
  EXPECT_EQ(desktop.Arrived(), (std::vector<std::string>{"kept", "dropped"}));
}

}  // namespace
}  // namespace jetdesk
