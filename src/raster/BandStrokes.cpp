#include "raster/BandStrokes.h"

#include <cstring>

namespace jetdesk {

void BandStrokes::Reserve(size_t packed, size_t exact) {
  packed_.reserve(packed_.size() + packed);
  exact_.reserve(exact_.size() + exact);
}

bool BandStrokes::operator==(const BandStrokes& other) const {
  // Bit for bit, so that a NaN piece equals itself.
  return packed_ == other.packed_ && exact_.size() == other.exact_.size() &&
         (exact_.empty() || std::memcmp(exact_.data(), other.exact_.data(),
                                        exact_.size() * sizeof(PlotSegment)) == 0);
}

}  // namespace jetdesk
