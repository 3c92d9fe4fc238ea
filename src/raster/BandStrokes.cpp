/*
 * Defines BandStrokes' out-of-line members: making room that Put later fills, and comparing two
 * bands piece for piece.
 */
#include "raster/BandStrokes.h"

#include <cstring>

namespace jetdesk {

// Reserving first keeps capacity at the exact total; with 10 packed held, AddRoom(5, 0) returns
// packed cursor 10 and leaves size 15.
BandStrokes::Cursor BandStrokes::AddRoom(size_t packed, size_t exact) {
  const Cursor start{packed_.size(), exact_.size()};
  packed_.reserve(start.packed + packed);
  exact_.reserve(start.exact + exact);
  packed_.resize(start.packed + packed);
  exact_.resize(start.exact + exact);
  return start;
}

// memcmp is skipped for an empty list, so it never sees a null data pointer.
bool BandStrokes::operator==(const BandStrokes& other) const {
  // Bit for bit, so that a NaN piece equals itself.
  return packed_ == other.packed_ && exact_.size() == other.exact_.size() &&
         (exact_.empty() || std::memcmp(exact_.data(), other.exact_.data(),
                                        exact_.size() * sizeof(PlotSegment)) == 0);
}

}  // namespace jetdesk
