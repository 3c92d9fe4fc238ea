/*
 * Strokes are drawn into one-bit tiles with integer maths only. Reset sizes the rows, and DrawLine
 * first drops a line whose bounding box misses the tile. It then walks only the part of the line's
 * major axis that lies inside the tile, picking each minor coordinate from the whole line's ends.
 * Each pixel therefore depends only on the line and never on the tile, so tiles drawn apart join
 * without seams.
 */
#include "display/StrokeTile.h"

#include <algorithm>
#include <utility>

namespace jetdesk {
namespace {

// Rows are padded to whole 32-bit words, as images are.
constexpr int64_t kRowAlignmentBytes = 4;

// Rounds toward negative infinity rather than toward zero: -3 / 2 gives -1 in C++, and since the
// remainder is non-zero and the signs differ, it is lowered to -2.
int64_t FloorDiv(int64_t numerator, int64_t denominator) {
  int64_t quotient = numerator / denominator;
  if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --quotient;
  return quotient;
}

// Walks the major axis of a line given as (major, minor) pairs and sets, for each step
// within [from, to], the minor coordinate nearest the line. `set` takes (major, minor).
template <typename Set>
void WalkLine(int64_t a0, int64_t a1, int64_t b0, int64_t b1, int64_t from, int64_t to, Set&& set) {
  // Ordering the ends makes `major` non-negative. The caller never passes it as zero, because a
  // line that steps along this axis has its larger extent here.
  if (a0 > b0) {
    std::swap(a0, b0);
    std::swap(a1, b1);
  }
  const int64_t major = b0 - a0;
  const int64_t minor = b1 - a1;
  // Each minor coordinate is floor(((m - a0) * minor / major) + 1/2), a rounding with halves going
  // up. For the ends (0, 0) and (2, 1), m = 1 gives floor(4 / 4) = 1.
  for (int64_t m = std::max(a0, from); m <= std::min(b0, to); ++m) {
    set(m, a1 + FloorDiv(2 * (m - a0) * minor + major, 2 * major));
  }
}

}  // namespace

void StrokeTile::Reset(const PixelRect& covered) {
  area = covered;
  const int64_t width = covered.right - covered.left;
  const int64_t bytes = (width + kTilePixelsPerByte - 1) / kTilePixelsPerByte;
  // A width of 100 pixels needs 13 bytes, which pads to a stride of 16.
  stride = (bytes + kRowAlignmentBytes - 1) / kRowAlignmentBytes * kRowAlignmentBytes;
  bits.assign(static_cast<size_t>(stride * (covered.bottom - covered.top)), 0);
}

bool StrokeTile::At(int64_t x, int64_t y) const {
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return false;
  const int64_t column = x - area.left;
  const uint8_t byte =
      bits[static_cast<size_t>((y - area.top) * stride + column / kTilePixelsPerByte)];
  return ((byte >> (column % kTilePixelsPerByte)) & 1) != 0;
}

void DrawLine(StrokeTile& tile, PixelPoint a, PixelPoint b) {
  const PixelRect& area = tile.area;
  if (std::max(a.x, b.x) < area.left || std::min(a.x, b.x) >= area.right ||
      std::max(a.y, b.y) < area.top || std::min(a.y, b.y) >= area.bottom) {
    return;
  }
  const int64_t dx = b.x - a.x;
  const int64_t dy = b.y - a.y;
  if (dx == 0 && dy == 0) {
    tile.Set(a.x, a.y);
  } else if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
    WalkLine(a.x, a.y, b.x, b.y, area.left, area.right - 1,
             [&](int64_t x, int64_t y) { tile.Set(x, y); });
  } else {
    WalkLine(a.y, a.x, b.y, b.x, area.top, area.bottom - 1,
             [&](int64_t y, int64_t x) { tile.Set(x, y); });
  }
}

void DrawStroke(StrokeTile& tile, const PlotSegment& segment, const VectorView& view) {
  DrawLine(tile, {view.Pixel(segment.x1), view.Pixel(segment.y1)},
           {view.Pixel(segment.x2), view.Pixel(segment.y2)});
}

}  // namespace jetdesk
