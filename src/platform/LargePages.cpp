#include "platform/LargePages.h"

#include <sys/mman.h>

#include <cstdint>

namespace jetdesk {

void AdviseLargePages([[maybe_unused]] const void* begin, [[maybe_unused]] const void* end) {
#ifdef MADV_HUGEPAGE
  // The x86-64 large page; where the system has none the advice is simply refused.
  constexpr uintptr_t kLargePageBytes = uintptr_t{2} << 20;
  const auto first = (reinterpret_cast<uintptr_t>(begin) + kLargePageBytes - 1) / kLargePageBytes *
                     kLargePageBytes;
  const auto last = reinterpret_cast<uintptr_t>(end) / kLargePageBytes * kLargePageBytes;
  if (first >= last) return;
  // Advice only: when it fails the buffer is filled page by page as before.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace jetdesk
