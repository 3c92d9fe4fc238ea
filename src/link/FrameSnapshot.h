#pragma once
// The frame the print thread sent last, for the output preview, which paints it while the
// thread already builds the next one into the same buffers. The thread copies the frame
// in after each one and a reader takes a copy out, both under one small lock, so neither
// ever sees a buffer half written; the raster buffers themselves stay the thread's alone.
// The frame's shape travels with it, so a picture of an old frame never mixes with the
// geometry of a newer job.

#include <cstdint>
#include <vector>

#include "platform/Mutex.h"
#include "raster/JobPlan.h"

namespace jetdesk {

// What it takes to read a frame's firing words back into nozzles.
struct FrameShape {
  int32_t frameWords = 0;   // words of the frame, its header included
  bool compressed = false;  // the words are run-length tokens, not firing words
  int32_t widthSteps = 0;   // carriage steps across the drawing
  int32_t firingSlots = 0;  // words per step column
  int32_t rowCount = 0;     // nozzle rows of one pass, all cartridges
  JobPlan plan;             // the cartridges and how passes are packed
};

// A frame as sent: its firing words (after the nibble swap and any compression) and its
// shape.
struct SentFrame {
  std::vector<uint16_t> words;  // firing words as sent, 16-bit words
  FrameShape shape;             // how to read them
};

class FrameSnapshot {
 public:
  // Print thread: the snapshot becomes the first `words` words of `sent` (all of it when
  // it is shorter), of the given shape.
  void Take(const std::vector<uint16_t>& sent, int32_t words, const FrameShape& shape);
  // Any thread: a copy of the frame taken last; no words before the first.
  SentFrame Copy() const;
  // Any thread: frames taken so far, so that a view can tell when to repaint.
  uint64_t Frames() const;

 private:
  mutable Mutex mutex_;                     // guards frame_ and frames_
  SentFrame frame_ GUARDED_BY(mutex_);      // the frame taken last
  uint64_t frames_ GUARDED_BY(mutex_) = 0;  // frames taken so far
};

}  // namespace jetdesk
