#include "display/PixelTable.h"

#include <algorithm>
#include <cmath>

namespace jetdesk {

PixelTable::PixelTable(const VectorView& view) : fast_(view) {}

void PixelTable::Cover(float from, float to) {
  pixels_.clear();
  if (!std::isfinite(from) || !std::isfinite(to) || to < from) return;
  // Whole units as the rule truncates them, kept where a pixel fits in 32 bits.
  constexpr double kLimit = 1e9;
  const double first = std::clamp(std::trunc(double{from}), -kLimit, kLimit);
  const double last = std::clamp(std::trunc(double{to}), -kLimit, kLimit);
  first_ = static_cast<int64_t>(first);
  const int64_t count = std::min(static_cast<int64_t>(last) - first_ + 1, kMaxTableUnits);
  pixels_.resize(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    pixels_[static_cast<size_t>(i)] = static_cast<int32_t>(fast_.OfWhole(first_ + i));
  }
}

}  // namespace jetdesk
