// The worker's thread: tasks run in turn off the posting thread, and a full queue drops its
// oldest task.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialWorker.h"

namespace jetdesk {
namespace {

// Records the tasks that ran; the first one waits until the test opens the gate.
class Record {
 public:
  SerialWorker::Task Task(std::string name) {
    return [this, name = std::move(name)] {
      std::unique_lock lock(mutex_);
      ran_.push_back(name);
      threads_.push_back(std::this_thread::get_id());
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    };
  }
  void WaitForRuns(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ran_.size() >= count; });
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> Ran() {
    std::lock_guard lock(mutex_);
    return ran_;
  }
  std::vector<std::thread::id> Threads() {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> ran_;          // names, in the order they ran
  std::vector<std::thread::id> threads_;  // where each ran
  bool open_ = false;
};

TEST(SerialWorkerTest, RunsInTurnOffThePostingThreadAndAFullQueueDropsItsOldest) {
  Record record;
  {
    SerialWorker worker(2);
    worker.Post(record.Task("held"));
    record.WaitForRuns(1);
    for (const char* name : {"a", "b", "c"}) worker.Post(record.Task(name));
    record.Open();
    record.WaitForRuns(3);
  }
  EXPECT_EQ(record.Ran(), (std::vector<std::string>{"held", "b", "c"}));
  for (const std::thread::id id : record.Threads()) EXPECT_NE(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace jetdesk
