#pragma once
// Decodes the parameter bytes of an encoded polyline (PE), the compact form that plotter
// drivers write: flags and numbers in base 64 (8-bit bytes) or base 32 (7-bit bytes).

#include <cstdint>

namespace jetdesk {

// One coordinate pair of an encoded polyline.
struct EncodedPoint {
  double x = 0;           // X, user units (relative unless `absolute`)
  double y = 0;           // Y, user units (relative unless `absolute`)
  bool absolute = false;  // the pair is a position, not a move from the current one
  bool penUp = false;     // move there without drawing
};

// Takes the bytes between "PE" and its ';' one at a time, so that a polyline may span any
// number of pieces of a file.
class PolylineDecoder {
 public:
  // Starts a new polyline: 8-bit bytes, whole numbers, relative pairs.
  void Reset() { *this = PolylineDecoder(); }

  // Takes one byte; returns true when it completed a coordinate pair, then in `point`.
  // Bytes that are neither flags nor digits (blanks, control bytes) are ignored.
  bool Take(uint8_t byte, EncodedPoint& point);

 private:
  // What the number being read is for.
  enum class Target : uint8_t { kCoordinate, kPen, kFractionBits };

  void StartNumber();
  bool FinishNumber(EncodedPoint& point);

  bool sevenBit_ = false;                // base 32 from 7-bit bytes
  int fractionBits_ = 0;                 // binary places of every coordinate
  Target target_ = Target::kCoordinate;  // the number being read
  bool nextAbsolute_ = false;            // the next pair is absolute
  bool nextPenUp_ = false;               // the next pair moves with the pen up
  uint64_t digits_ = 0;                  // the number so far, digits below `shift_`
  unsigned shift_ = 0;                   // bit position of the next digit
  bool haveX_ = false;                   // the X of a pair has been read
  double x_ = 0;                         // that X, user units
};

}  // namespace jetdesk
