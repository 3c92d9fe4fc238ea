#pragma once
// Pages made resident on a thread of its own just ahead of a writer that is about to fill
// them, so that the cost of first touching fresh memory (the page fault, the system
// clearing the page) is paid on another core instead of the writer's.

#include <thread>

#include "platform/Mutex.h"

namespace jetdesk {

class PageWarmer {
 public:
  // Starts the thread; where none can be started Warm does nothing.
  PageWarmer();
  // Stops the thread once the stretch being warmed is done; stretches asked for and not
  // yet started are dropped.
  ~PageWarmer();
  PageWarmer(const PageWarmer&) = delete;
  PageWarmer& operator=(const PageWarmer&) = delete;

  // Asks for the whole pages inside [begin, end) to be made resident, replacing a stretch
  // asked for earlier and not yet started. Their contents are left as they are; memory
  // unmapped in the meantime is passed over.
  void Warm(const void* begin, const void* end);

 private:
  void Run() EXCLUDES(mutex_);

  Mutex mutex_;                                     // guards the three fields below
  ConditionVariable wake_;                          // a stretch was asked for, or stop
  const void* begin_ GUARDED_BY(mutex_) = nullptr;  // stretch asked for and not started
  const void* end_ GUARDED_BY(mutex_) = nullptr;    // its end (begin_ == end_: none)
  bool stop_ GUARDED_BY(mutex_) = false;            // the warmer is ending
  // The warming thread, when one could be started; set before any other thread sees the
  // warmer, so read without the lock.
  std::thread thread_;
};

}  // namespace jetdesk
