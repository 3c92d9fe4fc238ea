#include "platform/ProcessStats.h"

#include <sys/resource.h>

namespace jetdesk {

uint64_t PeakResidentBytes() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  constexpr uint64_t kBytesPerKilobyte = 1024;  // Linux reports ru_maxrss in kilobytes
  return static_cast<uint64_t>(usage.ru_maxrss) * kBytesPerKilobyte;
}

}  // namespace jetdesk
