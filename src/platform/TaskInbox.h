#pragma once
// Tasks other threads post for one owner's thread to run: the print thread's word that a
// job ended, a preparation that finished, a command from the web page. The owner runs
// them, in the order posted, whenever it looks (RunPosted), so everything they change is
// changed by the owner's thread alone.

#include <functional>
#include <vector>

#include "platform/Mutex.h"

namespace jetdesk {

class TaskInbox {
 public:
  using Task = std::function<void()>;

  // Queues `task`, then calls the wake-up (if any) so that an owner waiting for something
  // else looks soon. Any thread.
  void Post(Task task) EXCLUDES(mutex_);
  // The wake-up, called on the posting thread after every Post (a window posts a queued
  // call to its own thread); empty: none. Any thread.
  void SetWake(std::function<void()> wake) EXCLUDES(mutex_);
  // Runs what was posted, oldest first, including tasks posted while they run. Owner's
  // thread. The number run.
  size_t RunPosted() EXCLUDES(mutex_);
  // Something waits to be run. Any thread.
  bool Pending() const EXCLUDES(mutex_);

 private:
  mutable Mutex mutex_;                            // guards the two below
  std::vector<Task> posted_ GUARDED_BY(mutex_);    // not yet run, oldest first
  std::function<void()> wake_ GUARDED_BY(mutex_);  // called after each Post; may be empty
};

}  // namespace jetdesk
