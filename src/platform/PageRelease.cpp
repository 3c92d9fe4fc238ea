/*
 * Finds the whole pages inside a range of memory and returns them to the kernel with madvise;
 * glibc's malloc_trim gives back free heap memory.
 */
#include "platform/PageRelease.h"

#include <sys/mman.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>

namespace jetdesk {

WholePages WholePagesInside(const void* begin, const void* end) {
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Rounds begin up and end down to page bounds. For example, with 4096-byte pages, [5000, 13000)
  // gives first 8192 and last 12288: one page of 4096 bytes.
  const auto first = (reinterpret_cast<uintptr_t>(begin) + page - 1) / page * page;
  const auto last = reinterpret_cast<uintptr_t>(end) / page * page;
  if (first >= last) return {};
  return {reinterpret_cast<void*>(first), last - first};
}

void ReleasePages(const void* begin, const void* end) {
  const WholePages pages = WholePagesInside(begin, end);
  if (pages.bytes == 0) return;
  // Advice only: when it fails the pages simply stay until the buffer is freed.
  madvise(pages.first, pages.bytes, MADV_DONTNEED);
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace jetdesk
