#include "link/FrameSnapshot.h"

#include <algorithm>

namespace jetdesk {

void FrameSnapshot::Take(const std::vector<uint16_t>& frame, int32_t words) {
  const size_t count = std::min(frame.size(), static_cast<size_t>(std::max(words, 0)));
  std::lock_guard lock(mutex_);
  // assign reuses the capacity of the last frame, so a job's frames allocate once.
  words_.assign(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(count));
  ++frames_;
}

std::vector<uint16_t> FrameSnapshot::Copy() const {
  std::lock_guard lock(mutex_);
  return words_;
}

uint64_t FrameSnapshot::Frames() const {
  std::lock_guard lock(mutex_);
  return frames_;
}

}  // namespace jetdesk
