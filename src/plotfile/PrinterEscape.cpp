#include "plotfile/PrinterEscape.h"

#include <algorithm>

namespace jetdesk {
namespace {

constexpr bool InRange(char c, char low, char high) {
  return c >= low && c <= high;
}
constexpr bool IsValueChar(char c) {
  return InRange(c, '0', '9') || c == '+' || c == '-' || c == '.';
}
// Device-control sequences of serial plotters that carry parameters up to a ':'.
constexpr std::string_view kDeviceControlWithParameters = "@HIMNPST";
// Binary data follows a parameterised sequence ending in one of these (raster rows,
// fonts, patterns); its value is the byte count.
constexpr std::string_view kDataTerminators = "Ww";
// Largest data count believed, bytes.
constexpr uint64_t kMaxDataBytes = uint64_t{1} << 31;

// ESC . X, or ESC . X parameters ':'.
EscapeExtent MeasureDeviceControl(std::string_view bytes) {
  if (bytes.size() < 3) return {false, bytes.size(), 0};
  if (kDeviceControlWithParameters.find(bytes[2]) == std::string_view::npos) return {true, 3, 0};
  const std::string_view rest = bytes.substr(0, std::min(bytes.size(), kMaxEscapeBytes));
  const size_t colon = rest.find(':', 3);
  if (colon != std::string_view::npos) return {true, colon + 1, 0};
  if (rest.size() < kMaxEscapeBytes) return {false, bytes.size(), 0};
  return {true, 3, 0};
}

// ESC, a parameterised character, an optional group character, then value fields each
// followed by a parameter character: lower case goes on, upper case ends.
EscapeExtent MeasureParameterised(std::string_view bytes) {
  const size_t limit = std::min(bytes.size(), kMaxEscapeBytes);
  size_t i = 2;
  if (i < limit && InRange(bytes[i], '`', '~')) ++i;  // group character
  uint64_t dataBytes = 0;
  for (;;) {
    uint64_t value = 0;
    bool inFraction = false;
    while (i < limit && IsValueChar(bytes[i])) {
      const char c = bytes[i++];
      if (c == '.') inFraction = true;
      if (!inFraction && InRange(c, '0', '9')) {
        value = std::min(value * 10 + static_cast<uint64_t>(c - '0'), kMaxDataBytes);
      }
    }
    if (i == limit) {
      if (limit < kMaxEscapeBytes && limit == bytes.size()) return {false, bytes.size(), 0};
      return {true, 2, 0};  // never ended: only the introducer is taken
    }
    const char parameter = bytes[i++];
    const bool goesOn = InRange(parameter, '`', '~');
    if (!goesOn && !InRange(parameter, '@', '^')) return {true, i - 1, dataBytes};
    if (kDataTerminators.find(parameter) != std::string_view::npos) dataBytes += value;
    if (!goesOn) return {true, i, dataBytes};
  }
}

}  // namespace

EscapeExtent MeasureEscape(std::string_view bytes) {
  if (bytes.size() < 2) return {false, bytes.size(), 0};
  const char second = bytes[1];
  if (second == '.') return MeasureDeviceControl(bytes);
  if (InRange(second, '!', '/')) return MeasureParameterised(bytes);
  if (InRange(second, '0', '~')) return {true, 2, 0};  // two-character sequence (ESC E)
  return {true, 1, 0};
}

PjlCheck StartsPjlLine(std::string_view bytes) {
  constexpr std::string_view kPjl = "@PJL";
  if (bytes.size() < kPjl.size()) return {bytes != kPjl.substr(0, bytes.size()), false};
  return {true, bytes.substr(0, kPjl.size()) == kPjl};
}

}  // namespace jetdesk
