#pragma once
// Runs tasks one after another on a thread of its own, for work the asking thread must not
// wait for: reading a big file, preparing a whole job, a desktop that is slow to answer.

#include <cstddef>
#include <deque>
#include <functional>
#include <thread>

#include "platform/Mutex.h"

namespace jetdesk {

class SerialWorker {
 public:
  using Task = std::function<void()>;

  // `mostWaiting`: most tasks kept waiting, the oldest waiting one dropped for a new one
  // beyond it; 0: no limit.
  explicit SerialWorker(size_t mostWaiting = 0);
  // Drops what still waits and lets the task in progress finish. An owner whose tasks use
  // its other members declares its worker last, so that it stops first.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Queues `task` and returns at once; any thread. The thread starts with the first task.
  void Post(Task task);

 private:
  void Run() EXCLUDES(mutex_);

  size_t mostWaiting_;                           // most tasks waiting; 0: no limit
  Mutex mutex_;                                  // guards everything below
  ConditionVariable posted_;                     // a task or the stop arrived
  std::deque<Task> waiting_ GUARDED_BY(mutex_);  // posted, not yet begun; oldest first
  bool stopping_ GUARDED_BY(mutex_) = false;     // the destructor runs
  std::thread thread_ GUARDED_BY(mutex_);        // started by the first Post
};

}  // namespace jetdesk
