#include "link/FrameSnapshot.h"

#include <algorithm>

namespace jetdesk {

void FrameSnapshot::Take(const std::vector<uint16_t>& sent, int32_t words,
                         const FrameShape& shape) {
  const size_t count = std::min(sent.size(), static_cast<size_t>(std::max(words, 0)));
  MutexLock lock(mutex_);
  // assign reuses the capacity of the last frame, so a job's frames allocate once.
  frame_.words.assign(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(count));
  frame_.shape = shape;
  ++frames_;
}

SentFrame FrameSnapshot::Copy() const {
  MutexLock lock(mutex_);
  return frame_;
}

uint64_t FrameSnapshot::Frames() const {
  MutexLock lock(mutex_);
  return frames_;
}

}  // namespace jetdesk
