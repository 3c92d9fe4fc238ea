#pragma once
// A mutex the compiler can reason about. Clang's thread-safety analysis
// (-Wthread-safety) checks at build time that every field marked GUARDED_BY(m) is read and
// written only with `m` held, and that functions marked REQUIRES(m) or EXCLUDES(m) are
// called accordingly. The standard library's mutex carries no annotations, so the
// program's shared state uses this one; on other compilers the annotations vanish and it
// is a plain std::mutex.

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define JETDESK_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define JETDESK_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) JETDESK_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY JETDESK_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) JETDESK_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) JETDESK_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) JETDESK_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) JETDESK_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) JETDESK_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) JETDESK_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) JETDESK_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) JETDESK_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) JETDESK_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) JETDESK_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS JETDESK_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace jetdesk {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  std::mutex mutex_;
};

// Holds a Mutex for its scope. It may be let go and taken again inside the scope, and a
// condition variable (std::condition_variable_any) waits on it.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mutex_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void lock() ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }
  void unlock() RELEASE() {
    held_ = false;
    mutex_.unlock();
  }

 private:
  Mutex& mutex_;
  bool held_ = true;  // the mutex is held by this scope now
};

// The condition variable that waits on a MutexLock.
using ConditionVariable = std::condition_variable_any;

}  // namespace jetdesk
