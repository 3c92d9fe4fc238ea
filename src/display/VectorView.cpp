/*
 * Plot units become pixels by truncating to a whole unit, scaling by zoom / 100 / unitsPerPixel
 * and truncating again. Every result passes through TruncatedPixels, which clamps it to ±2^30.
 * FastPixels gives the same pixels with one precomputed multiplication and falls back to
 * PixelOfUnits near an edge.
 */
#include "display/VectorView.h"

#include <algorithm>
#include <cmath>

#include "display/PreviewZoom.h"

namespace jetdesk {
namespace {

// Pixels are kept within this range so that products of two of them stay within 64 bits.
constexpr double kPixelLimit = double{1 << 30};

int64_t TruncatedPixels(double pixels) {
  // The negated comparisons also send NaN to the lower limit.
  if (!(pixels > -kPixelLimit)) return static_cast<int64_t>(-kPixelLimit);
  if (!(pixels < kPixelLimit)) return static_cast<int64_t>(kPixelLimit);
  return static_cast<int64_t>(std::trunc(pixels));
}

// One scroll dimension: the drawing's zoomed size plus the margin, or the client's size
// plus the margin when the client is at least that large.
int64_t ScrollDimension(double drawingPixels, int client) {
  int64_t size = kPreviewMargin + TruncatedPixels(drawingPixels);
  // With a drawing 900 pixels wide and margin M, a client at least 900 + M wide replaces the size
  // with its own width plus M.
  if (client >= size) size = int64_t{client} + kPreviewMargin;
  return std::max(size, kMinScrollPixels);
}

}  // namespace

int64_t VectorView::Pixel(float units) const {
  // For 12.9 units, with unitsPerPixel 2 at 150 %, truncation gives 12 units, then 12 / 2 * 150 /
  // 100 = 9 pixels.
  return PixelOfUnits(std::trunc(double{units}));
}

int64_t VectorView::PixelOfUnits(double units) const {
  return TruncatedPixels(zoom * (units / unitsPerPixel) / 100.0);
}

FastPixels::FastPixels(const VectorView& view)
    : view_(view), scale_(view.zoom / (view.unitsPerPixel * 100.0)) {}

int64_t FastPixels::ByTheRule(float units) const {
  return view_.PixelOfUnits(std::trunc(double{units}));
}

std::optional<VectorView> MakeVectorView(float maxY, int clientHeight, int zoom) {
  const int h = clientHeight - kPreviewMargin;
  // `!(maxY > 0)` rejects NaN as well. With maxY 8000 and h 800, each pixel covers 10 units at 100
  // %.
  if (h <= 0 || !(maxY > 0) || zoom <= 0 || !std::isfinite(maxY)) return std::nullopt;
  return VectorView{double{maxY} / h, zoom};
}

ScrollSize VectorScrollSize(float maxX, float maxY, const VectorView& view, int clientWidth,
                            int clientHeight) {
  const double scale = view.zoom / 100.0 / view.unitsPerPixel;
  return {ScrollDimension(double{maxX} * scale, clientWidth),
          ScrollDimension(double{maxY} * scale, clientHeight)};
}

PixelRect BandRect(float maxX, const VectorView& view, int32_t bandCursor, int32_t bandsPerFrame,
                   int32_t bandCount, const ScrollSize& scroll) {
  if (bandCount <= 0) return {};
  // A drawing 10000 units wide at 10 units per pixel and 100 % spans 1000 pixels. With 10 bands
  // that is 100 pixels per band, so cursor 3 with 2 bands per frame gives columns 300 to 500.
  const double perBand = view.zoom * (double{maxX} / view.unitsPerPixel) / 100.0 / bandCount;
  return {TruncatedPixels(bandCursor * perBand), 0,
          TruncatedPixels((static_cast<double>(bandCursor) + bandsPerFrame) * perBand),
          scroll.height - kMarkerBottomGap};
}

int64_t StartLineX(int32_t startUnits, const VectorView& view) {
  return TruncatedPixels(view.zoom * (startUnits / view.unitsPerPixel) / 100.0);
}

PixelRect StartLineRect(int32_t startUnits, const VectorView& view, const ScrollSize& scroll) {
  const int64_t x = StartLineX(startUnits, view);
  constexpr int64_t kHalfWidth = kStartLineWidth / 2;
  // With kHalfWidth 1, x = 50 gives columns 49 to 51.
  return {x - kHalfWidth, 0, x - kHalfWidth + kStartLineWidth, scroll.height - kMarkerBottomGap};
}

}  // namespace jetdesk
