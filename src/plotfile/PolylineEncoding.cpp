#include "plotfile/PolylineEncoding.h"

#include <algorithm>
#include <cmath>

namespace jetdesk {
namespace {

// Flags (their eighth bit does not count).
constexpr uint8_t kSelectPenFlag = ':';
constexpr uint8_t kPenUpFlag = '<';
constexpr uint8_t kFractionFlag = '>';
constexpr uint8_t kAbsoluteFlag = '=';
constexpr uint8_t kSevenBitFlag = '7';

// Digit ranges: every digit but the last of a number is a low byte, the last a high one.
constexpr uint8_t kLowDigitStart = 63;
constexpr uint8_t kHighDigitStart8 = 191;  // base 64: low 63-126, high 191-254
constexpr uint8_t kHighDigitEnd8 = 254;
constexpr uint8_t kHighDigitStart7 = 95;  // base 32: low 63-94, high 95-126
constexpr uint8_t kHighDigitEnd7 = 126;

// Binary places allowed in coordinates.
constexpr int kMaxFractionBits = 26;
// Digits past this bit position are dropped: no coordinate needs them.
constexpr unsigned kMaxShift = 60;

}  // namespace

void PolylineDecoder::StartNumber() {
  digits_ = 0;
  shift_ = 0;
}

bool PolylineDecoder::Take(uint8_t byte, EncodedPoint& point) {
  if (sevenBit_) byte &= 0x7F;
  const unsigned bitsPerDigit = sevenBit_ ? 5 : 6;
  const uint8_t highStart = sevenBit_ ? kHighDigitStart7 : kHighDigitStart8;
  const uint8_t highEnd = sevenBit_ ? kHighDigitEnd7 : kHighDigitEnd8;
  uint64_t digit;
  bool last;
  if (byte >= kLowDigitStart && byte < highStart && (sevenBit_ || byte <= 126)) {
    digit = byte - kLowDigitStart;
    last = false;
  } else if (byte >= highStart && byte <= highEnd) {
    digit = byte - highStart;
    last = true;
  } else {
    switch (byte & 0x7F) {
      case kSelectPenFlag:
        target_ = Target::kPen;
        break;
      case kPenUpFlag:
        nextPenUp_ = true;
        break;
      case kFractionFlag:
        target_ = Target::kFractionBits;
        break;
      case kAbsoluteFlag:
        nextAbsolute_ = true;
        break;
      case kSevenBitFlag:
        sevenBit_ = true;
        break;
      default:
        return false;  // blanks, control bytes and bytes outside every range
    }
    StartNumber();
    return false;
  }
  if (shift_ <= kMaxShift) {
    digits_ |= digit << shift_;
    shift_ += bitsPerDigit;
  }
  if (!last) return false;
  return FinishNumber(point);
}

bool PolylineDecoder::FinishNumber(EncodedPoint& point) {
  // The lowest bit is the sign, the rest the magnitude.
  const double magnitude = static_cast<double>(digits_ >> 1);
  const double value = (digits_ & 1) != 0 ? -magnitude : magnitude;
  StartNumber();
  const Target target = target_;
  target_ = Target::kCoordinate;
  switch (target) {
    case Target::kPen:
      return false;  // one pen: the pen number changes nothing
    case Target::kFractionBits:
      fractionBits_ =
          static_cast<int>(std::clamp(value, -double{kMaxFractionBits}, double{kMaxFractionBits}));
      return false;
    case Target::kCoordinate:
      break;
  }
  const double coordinate = std::ldexp(value, -fractionBits_);
  if (!haveX_) {
    x_ = coordinate;
    haveX_ = true;
    return false;
  }
  haveX_ = false;
  point = {x_, coordinate, nextAbsolute_, nextPenUp_};
  nextAbsolute_ = false;
  nextPenUp_ = false;
  return true;
}

}  // namespace jetdesk
