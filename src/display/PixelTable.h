#pragma once
// The pixel of every whole plot unit a drawing spans, worked out once per zoom: a stroke
// end then costs a lookup instead of the rule's arithmetic, which matters when a marker
// seen whole puts millions of stroke ends on the screen.

#include <cstdint>
#include <vector>

#include "display/VectorView.h"

namespace jetdesk {

// Plot units a table covers at the most (four bytes each); coordinates beyond are
// worked out as they come.
inline constexpr int64_t kMaxTableUnits = int64_t{1} << 22;

class PixelTable {
 public:
  explicit PixelTable(const VectorView& view = {});

  // Covers the whole units from `from` to `to` (plot units, inclusive), or as many of
  // them from `from` on as kMaxTableUnits allows. Nothing when `to` < `from` or either is
  // not finite.
  void Cover(float from, float to);

  // The view's Pixel of `units`.
  int64_t operator()(float units) const {
    constexpr float kWholeLimit = 1e9f;
    if (units < kWholeLimit && units > -kWholeLimit) {
      // The cast truncates toward zero, as the rule does.
      const auto offset = static_cast<uint64_t>(static_cast<int64_t>(units) - first_);
      if (offset < pixels_.size()) return pixels_[offset];
    }
    return fast_(units);
  }

 private:
  FastPixels fast_;              // the rule, for units outside the table
  int64_t first_ = 0;            // the first unit covered, plot units
  std::vector<int32_t> pixels_;  // pixel of each unit from first_ on
};

}  // namespace jetdesk
