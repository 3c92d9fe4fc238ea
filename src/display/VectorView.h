#pragma once
// How the preview lays a drawing out in pixels: the drawing's height (less a margin)
// fills the client area at 100 %, every coordinate is truncated to a whole plot unit and
// then to a whole pixel, and the scroll area is the drawing's size with a margin.

#include <cstdint>
#include <optional>

#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// Scroll sizes never go below this many pixels.
inline constexpr int64_t kMinScrollPixels = 100;
// The band rectangle and the start line stop this many pixels above the scroll height.
inline constexpr int64_t kMarkerBottomGap = 45;
// Width of the start line, pixels.
inline constexpr int kStartLineWidth = 3;

// A point or a rectangle in the preview's pixels, from the top left of the scroll area.
struct PixelPoint {
  int64_t x = 0;  // pixels to the right
  int64_t y = 0;  // pixels down
};
struct PixelRect {
  int64_t left = 0;    // first column, pixels
  int64_t top = 0;     // first row, pixels
  int64_t right = 0;   // column past the last, pixels
  int64_t bottom = 0;  // row past the last, pixels

  bool Empty() const { return right <= left || bottom <= top; }
};

// The size of the whole picture, pixels.
struct ScrollSize {
  int64_t width = 0;   // pixels
  int64_t height = 0;  // pixels
};

// The scale of one drawing at one zoom in one client area.
struct VectorView {
  double unitsPerPixel = 1;  // plot units per pixel at 100 %
  int zoom = 100;            // percent

  // The pixel of a coordinate, plot units.
  int64_t Pixel(float units) const;
  // The pixel of a coordinate already whole, plot units.
  int64_t PixelOfUnits(double units) const;
  // Plot units one pixel covers at this zoom.
  double UnitsPerZoomedPixel() const { return unitsPerPixel * 100.0 / zoom; }
};

// The view's Pixel, computed with one multiplication where that cannot change the result
// and by the rule itself where the value lies too near a pixel's edge to be sure: the
// same pixels at a fraction of the cost, for the millions of stroke ends of a marker.
class FastPixels {
 public:
  explicit FastPixels(const VectorView& view);
  int64_t operator()(float units) const {
    // Casts truncate toward zero as std::trunc does, without a call into the maths
    // library.
    constexpr float kWholeLimit = 1e9f;
    if (!(units < kWholeLimit && units > -kWholeLimit)) return ByTheRule(units);
    return OfWhole(static_cast<int64_t>(units));
  }
  // The pixel of a whole number of plot units, below 1e9 either way.
  int64_t OfWhole(int64_t units) const {
    // The product and the rule's quotients each lie within a few rounding steps of the
    // exact value, far less than this margin for pixels below the limit.
    constexpr double kEdgeMargin = 1e-4;
    constexpr double kFastLimit = 1e7;
    const double pixels = static_cast<double>(units) * scale_;
    if (!(pixels < kFastLimit && pixels > -kFastLimit))
      return view_.PixelOfUnits(static_cast<double>(units));
    const auto truncated = static_cast<int64_t>(pixels);
    const double fraction = pixels - static_cast<double>(truncated);
    const double distance = fraction < 0 ? -fraction : fraction;
    if (distance > kEdgeMargin && distance < 1 - kEdgeMargin) return truncated;
    return view_.PixelOfUnits(static_cast<double>(units));
  }

 private:
  int64_t ByTheRule(float units) const;

  VectorView view_;  // the rule
  double scale_;     // pixels per plot unit
};

// The view of a drawing reaching `maxY` plot units down, shown at `zoom` in a client area
// `clientHeight` pixels high. Nothing when the area or the drawing has no height or the
// zoom is not positive.
std::optional<VectorView> MakeVectorView(float maxY, int clientHeight, int zoom);

// The scroll size for a drawing reaching `maxX` by `maxY` plot units: its size at the
// zoom plus the margin, replaced by the client size plus the margin when the client is
// at least that large, and never below kMinScrollPixels.
ScrollSize VectorScrollSize(float maxX, float maxY, const VectorView& view, int clientWidth,
                            int clientHeight);

// The band range of the next frame while a job prints: from band `bandCursor` over
// `bandsPerFrame` bands of `bandCount`, laid along the drawing's width.
PixelRect BandRect(float maxX, const VectorView& view, int32_t bandCursor, int32_t bandsPerFrame,
                   int32_t bandCount, const ScrollSize& scroll);

// The column of the start line for a start position `startUnits` plot units in.
int64_t StartLineX(int32_t startUnits, const VectorView& view);
// The start line's rectangle, kStartLineWidth wide and centred on StartLineX.
PixelRect StartLineRect(int32_t startUnits, const VectorView& view, const ScrollSize& scroll);

}  // namespace jetdesk
