#pragma once
// The frame sent last, read back into nozzle firings: each pass of each cartridge is a
// strip of its column's nozzles (top to bottom) by carriage steps (left to right, a pass
// run right to left read from the far end), column A in one ink and column B in another,
// a dotted line closing every strip.

#include <cstdint>
#include <vector>

#include "display/VectorView.h"
#include "link/FrameSnapshot.h"

namespace jetdesk {

// Height of one strip, pixels: the nozzles of one column.
inline constexpr int64_t kStripHeight = 150;
// Pixels of scroll width past the frame's carriage steps.
inline constexpr int64_t kOutputRightMargin = 20;
// Pixels of scroll height per nozzle row of a pass.
inline constexpr int64_t kOutputPixelsPerRow = 8;

// What a pixel of the picture shows.
enum OutputInk : uint8_t {
  kInkPaper = 0,     // nothing fires
  kInkColumnA = 1,   // a nozzle of column A fires
  kInkColumnB = 2,   // a nozzle of column B fires
  kInkStripEnd = 3,  // the dotted line below a strip
};

struct OutputPicture {
  std::vector<uint16_t> words;  // the frame's firing words, as built
  FrameShape shape;             // how to read them
};

// The picture of a frame as sent: its words decoded (ExpandSentWords).
OutputPicture DecodeOutput(const SentFrame& frame);

// The scroll size of the picture: the carriage steps plus a margin across, eight pixels per
// nozzle row down.
ScrollSize OutputScrollSize(const FrameShape& shape);

// Paints `area` of the picture into `pixels`: one OutputInk per pixel, rows of
// area.right - area.left pixels from area.top down.
void PaintOutput(const OutputPicture& picture, const PixelRect& area, std::vector<uint8_t>& pixels);

}  // namespace jetdesk
