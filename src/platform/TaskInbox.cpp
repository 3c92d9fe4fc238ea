/*
 * Queues tasks from any thread and runs them on whichever thread calls RunPosted; after each Post
 * the wake callback, called outside the lock, prompts that thread.
 */
#include "platform/TaskInbox.h"

#include <utility>

namespace jetdesk {

void TaskInbox::Post(Task task) {
  std::function<void()> wake;
  {
    MutexLock lock(mutex_);
    posted_.push_back(std::move(task));
    wake = wake_;
  }
  if (wake) wake();
}

void TaskInbox::SetWake(std::function<void()> wake) {
  MutexLock lock(mutex_);
  wake_ = std::move(wake);
}

size_t TaskInbox::RunPosted() {
  size_t run = 0;
  for (;;) {
    std::vector<Task> due;
    {
      MutexLock lock(mutex_);
      due.swap(posted_);
    }
    // Swaps again until the queue is empty, so tasks posted while others ran, even by them, run in
    // this same call.
    if (due.empty()) return run;
    for (const Task& task : due) task();
    run += due.size();
  }
}

bool TaskInbox::Pending() const {
  MutexLock lock(mutex_);
  return !posted_.empty();
}

}  // namespace jetdesk
