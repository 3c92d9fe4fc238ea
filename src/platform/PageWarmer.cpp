#include "platform/PageWarmer.h"

#include <sys/mman.h>

#include <system_error>

#include "platform/PageRelease.h"

namespace jetdesk {
namespace {

// Makes the whole pages inside [begin, end) resident and writable, contents unchanged.
void Populate([[maybe_unused]] const void* begin, [[maybe_unused]] const void* end) {
#ifdef MADV_POPULATE_WRITE
  const WholePages pages = WholePagesInside(begin, end);
  if (pages.bytes == 0) return;
  // Advice only: on a system without it the writer simply meets the faults itself.
  madvise(pages.first, pages.bytes, MADV_POPULATE_WRITE);
#endif
}

}  // namespace

PageWarmer::PageWarmer() {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Without a thread the writer takes its faults as before.
  }
}

PageWarmer::~PageWarmer() {
  {
    const MutexLock lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void PageWarmer::Warm(const void* begin, const void* end) {
  if (!thread_.joinable()) return;
  {
    const MutexLock lock(mutex_);
    begin_ = begin;
    end_ = end;
  }
  wake_.notify_one();
}

void PageWarmer::Run() {
  MutexLock lock(mutex_);
  for (;;) {
    while (!stop_ && begin_ == end_) wake_.wait(lock);
    if (stop_) return;
    const void* begin = begin_;
    const void* end = end_;
    begin_ = end_ = nullptr;
    lock.unlock();
    Populate(begin, end);
    lock.lock();
  }
}

}  // namespace jetdesk
