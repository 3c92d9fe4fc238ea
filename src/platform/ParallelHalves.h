#pragma once
// Work that falls into two independent halves, done on two cores at once: the caller's
// thread takes the first half while a thread of its own takes the second.

#include <functional>

namespace jetdesk {

// Runs work(0) and work(1) and returns when both have finished: at the same time when
// `parallel`, else (or when no thread can be started) one after the other on the
// caller's thread. An exception thrown by either half reaches the caller once both are
// done.
void RunBothHalves(bool parallel, const std::function<void(int half)>& work);

}  // namespace jetdesk
