#pragma once
// Float-to-integer conversions. The program truncates toward zero everywhere; these
// helpers do it without undefined behaviour for values out of range or NaN.

#include <cmath>
#include <cstdint>
#include <limits>

namespace jetdesk {

// Truncates toward zero, saturating at the int32 range; NaN gives 0.
inline int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

inline int32_t TruncateToInt32(float value) {
  return TruncateToInt32(static_cast<double>(value));
}

// Truncates toward zero, saturating at the int64 range; NaN gives 0.
inline int64_t TruncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

inline int64_t TruncateToInt64(float value) {
  return TruncateToInt64(static_cast<double>(value));
}

}  // namespace jetdesk
