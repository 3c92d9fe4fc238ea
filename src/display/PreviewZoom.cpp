#include "display/PreviewZoom.h"

#include <algorithm>
#include <cmath>

namespace jetdesk {
namespace {

// Drawings below this many plot units per pixel of the client area are not zoomed to.
constexpr double kSmallestScale = 0.0001;

}  // namespace

int SteppedZoom(int zoom, int step) {
  return std::clamp(std::clamp(zoom, kZoomMin, kZoomMax) + step, kZoomMin, kZoomMax);
}

std::optional<int> WindowRatioZoom(float maxX, float maxY, int clientWidth, int clientHeight) {
  const int w = clientWidth - kPreviewMargin;
  const int h = clientHeight - kPreviewMargin;
  if (w <= 0 || h <= 0) return std::nullopt;
  const double perPixelX = double{maxX} / w;
  const double perPixelY = double{maxY} / h;
  if (!(perPixelX >= kSmallestScale) || !(perPixelY >= kSmallestScale)) return std::nullopt;
  // Both are at least kSmallestScale, so neither ratio is zero or infinite.
  const double areaRatio = static_cast<double>(w) / h;
  const double drawingRatio = double{maxX} / double{maxY};
  if (areaRatio >= drawingRatio) return kZoomDefault;
  return std::max(1, static_cast<int>(std::trunc(kZoomDefault * areaRatio / drawingRatio)));
}

}  // namespace jetdesk
