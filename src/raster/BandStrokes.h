#pragma once
// The pieces of the strokes that lie in one band, held as small as they can be while the
// rasteriser still gets back exactly the coordinates it would have drawn.

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/UnclearedAllocator.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// Bits of a packed piece's X and Y, and the whole plot units they hold across the paper
// (X, 26 m) and down the band (Y, more than any band height).
inline constexpr int kPackedXBits = 20;
inline constexpr int kPackedYBits = 12;
inline constexpr uint32_t kPackedXLimit = uint32_t{1} << kPackedXBits;
inline constexpr uint32_t kPackedYLimit = uint32_t{1} << kPackedYBits;

// Top of band `band` of bands `bandHeight` plot units high, plot units; 64 bits because a
// tall job times the band height leaves the int32 range.
inline float BandTop(int64_t band, int32_t bandHeight) {
  return static_cast<float>(band * bandHeight);
}
// `y` measured from `bandTop`; a point above the band is pulled onto its top.
inline float YInBand(float y, float bandTop) {
  const float v = y - bandTop;
  return v < 0 ? 0.0f : v;
}

// One band's pieces, Y measured from the band's top. Most pieces of a plot file have
// whole plot units at both ends (the file's integers, moved and turned by whole units), so
// such a piece is packed into 8 bytes instead of 16; any other keeps its floats. Drawing
// only ever adds ink, so the order of the two kinds within a band does not matter; within
// each kind the pieces keep the order they were added in.
class BandStrokes {
 public:
  // True when `piece` is held packed: all four coordinates whole, not negative (nor -0),
  // X below kPackedXLimit and Y below kPackedYLimit.
  static bool Packs(const PlotSegment& piece) {
    return WholeBelow(piece.x1, kPackedXLimit) && WholeBelow(piece.x2, kPackedXLimit) &&
           WholeBelow(piece.y1, kPackedYLimit) && WholeBelow(piece.y2, kPackedYLimit);
  }

  // Where Put writes the next piece of either kind.
  struct Cursor {
    size_t packed = 0;  // index of the next packed piece
    size_t exact = 0;   // index of the next unpacked piece
    bool operator==(const Cursor&) const = default;
  };

  // Adds a piece, Y from the band's top, plot units.
  void Add(const PlotSegment& piece) {
    if (Packs(piece)) {
      packed_.push_back(Pack(piece));
    } else {
      exact_.push_back(piece);
    }
  }
  // Adds room for exactly `packed` packed pieces and `exact` unpacked ones after those
  // held, and returns the cursor of its start. The room counts as pieces at once but holds
  // none in particular (the packed part is not even cleared) until Put has filled it.
  Cursor AddRoom(size_t packed, size_t exact);
  // Writes `piece` at the cursor's place for its kind, inside room made by AddRoom, and
  // moves the cursor on. Threads may put pieces into one band at once at cursors whose
  // stretches do not overlap.
  void Put(Cursor& cursor, const PlotSegment& piece) {
    if (Packs(piece)) {
      packed_[cursor.packed++] = Pack(piece);
    } else {
      exact_[cursor.exact++] = piece;
    }
  }
  // The cursor just past every piece held, so where the room last made ends.
  Cursor End() const { return {packed_.size(), exact_.size()}; }
  // Pieces held.
  size_t size() const { return packed_.size() + exact_.size(); }
  bool empty() const { return size() == 0; }
  // Pieces there is room for without growing.
  size_t capacity() const { return packed_.capacity() + exact_.capacity(); }

  // Calls visit(piece) for every piece with the coordinates it was added with: the packed
  // ones first, then the others.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (uint64_t word : packed_) visit(Unpack(word));
    for (const PlotSegment& piece : exact_) visit(piece);
  }

  // The same pieces, bit for bit, in the same order.
  bool operator==(const BandStrokes& other) const;

 private:
  static constexpr int kX2Shift = kPackedXBits;
  static constexpr int kY1Shift = 2 * kPackedXBits;
  static constexpr int kY2Shift = 2 * kPackedXBits + kPackedYBits;
  static_assert(kY2Shift + kPackedYBits == 64);

  // A float that a whole number below `limit` gives back exactly. NaN fails the range
  // test; -0 would come back as +0.
  static bool WholeBelow(float value, uint32_t limit) {
    if (!(value >= 0.0f && value < static_cast<float>(limit))) return false;
    const auto whole = static_cast<uint32_t>(value);
    return static_cast<float>(whole) == value && (whole != 0 || !std::signbit(value));
  }
  static uint64_t Pack(const PlotSegment& piece) {
    return uint64_t{static_cast<uint32_t>(piece.x1)} |
           uint64_t{static_cast<uint32_t>(piece.x2)} << kX2Shift |
           uint64_t{static_cast<uint32_t>(piece.y1)} << kY1Shift |
           uint64_t{static_cast<uint32_t>(piece.y2)} << kY2Shift;
  }
  static float Field(uint64_t word, int shift, uint32_t limit) {
    return static_cast<float>(static_cast<uint32_t>(word >> shift) & (limit - 1));
  }
  static PlotSegment Unpack(uint64_t word) {
    return {Field(word, 0, kPackedXLimit), Field(word, kY1Shift, kPackedYLimit),
            Field(word, kX2Shift, kPackedXLimit), Field(word, kY2Shift, kPackedYLimit)};
  }

  // X1 and X2 (20 bits each), Y1 and Y2 (12 bits each), whole plot units, from the low
  // bits up; left uncleared by AddRoom, so that its pages are first touched where written.
  std::vector<uint64_t, UnclearedAllocator<uint64_t>> packed_;
  SegmentList exact_;  // pieces that do not pack, plot units
};

}  // namespace jetdesk
