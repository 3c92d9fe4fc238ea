#pragma once
// The frame the print thread sent last, for the output preview, which paints it while the
// thread already builds the next one into the same buffers. The thread copies the frame
// in after each one and a reader takes a copy out, both under one small lock, so neither
// ever sees a buffer half written; the raster buffers themselves stay the thread's alone.

#include <cstdint>
#include <mutex>
#include <vector>

namespace jetdesk {

class FrameSnapshot {
 public:
  // Print thread: the snapshot becomes the first `words` words of `frame` (all of it when
  // it is shorter).
  void Take(const std::vector<uint16_t>& frame, int32_t words);
  // Any thread: a copy of the frame taken last; empty before the first.
  std::vector<uint16_t> Copy() const;
  // Any thread: frames taken so far, so that a view can tell when to repaint.
  uint64_t Frames() const;

 private:
  mutable std::mutex mutex_;     // guards words_ and frames_
  std::vector<uint16_t> words_;  // the frame taken last, 16-bit words
  uint64_t frames_ = 0;          // frames taken so far
};

}  // namespace jetdesk
