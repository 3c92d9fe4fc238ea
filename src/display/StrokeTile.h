#pragma once
// A rectangle of the preview's pixels with one bit per pixel, set where a stroke passes.
// Strokes are drawn with a rule of our own rather than the painter's, so a stroke cut
// across several tiles sets exactly the pixels it sets in one piece, and a drawing
// painted tile by tile equals the same drawing painted whole.

#include <cstdint>
#include <vector>

#include "display/VectorView.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// Pixels per byte of a tile's rows.
inline constexpr int64_t kTilePixelsPerByte = 8;

struct StrokeTile {
  PixelRect area;             // the pixels it covers, in the scroll area
  int64_t stride = 0;         // bytes per row, a multiple of 4
  std::vector<uint8_t> bits;  // rows top to bottom; pixel x of a row is bit x % 8 (least
                              // significant first) of byte x / 8, counted from area.left

  // Covers `area` (which must not be empty) with every pixel clear.
  void Reset(const PixelRect& area);
  // Whether the pixel at (x, y) of the scroll area is set; false outside the tile.
  bool At(int64_t x, int64_t y) const;
  // Sets the pixel at (x, y) of the scroll area; nothing outside the tile.
  void Set(int64_t x, int64_t y) {
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return;
    const int64_t column = x - area.left;
    bits[static_cast<size_t>((y - area.top) * stride + column / kTilePixelsPerByte)] |=
        static_cast<uint8_t>(1u << (column % kTilePixelsPerByte));
  }
};

// Sets the pixels of the line from `a` to `b` that lie in the tile: per column of a line
// at most 45° steep (per row of a steeper one) the pixel nearest the exact line, halves
// rounded down the screen or to the right, both ends included. Which end comes first
// does not matter.
void DrawLine(StrokeTile& tile, PixelPoint a, PixelPoint b);

// Draws `segment` as the preview places it at `view`.
void DrawStroke(StrokeTile& tile, const PlotSegment& segment, const VectorView& view);

}  // namespace jetdesk
