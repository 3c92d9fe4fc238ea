/*
 * Runs posted tasks in order on one thread, started by the first Post. Post appends under the
 * mutex; Run waits on posted_, takes the front task and runs it outside the lock. The destructor
 * sets stopping_, takes the queue, wakes the thread and joins it.
 */
#include "platform/SerialWorker.h"

#include <utility>

namespace jetdesk {

SerialWorker::SerialWorker(size_t mostWaiting) : mostWaiting_(mostWaiting) {}

SerialWorker::~SerialWorker() {
  std::deque<Task> dropped;  // let go of outside the lock: a task may own anything
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    dropped.swap(waiting_);
  }
  posted_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void SerialWorker::Post(Task task) {
  {
    MutexLock lock(mutex_);
    if (stopping_) return;
    // With a limit of 2 and two tasks waiting, the older is dropped; the running task does not
    // count.
    if (mostWaiting_ != 0 && waiting_.size() == mostWaiting_) waiting_.pop_front();
    waiting_.push_back(std::move(task));
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  posted_.notify_one();
}

void SerialWorker::Run() {
  for (;;) {
    Task next;
    {
      MutexLock lock(mutex_);
      while (!stopping_ && waiting_.empty()) posted_.wait(lock);
      if (stopping_) return;
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    next();
  }
}

}  // namespace jetdesk
