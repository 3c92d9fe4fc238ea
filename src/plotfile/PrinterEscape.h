#pragma once
// Printer-control sequences that drivers wrap around HP-GL/2: PCL and PJL escapes
// (ESC%-12345X, ESC%1B, ESC%0A, ESC E, ESC*b#W with its data) and the device-control
// sequences of serial plotters (ESC.( and ESC.I81;;17:). They carry nothing to draw.

#include <cstdint>
#include <string_view>

namespace jetdesk {

inline constexpr char kEscape = 27;

// Longest escape sequence looked for, bytes; one that has not ended by then is taken as
// its first two bytes.
inline constexpr size_t kMaxEscapeBytes = 64;

// How many bytes an escape sequence takes.
struct EscapeExtent {
  bool complete = true;    // false: it may go on beyond the bytes given
  size_t length = 0;       // bytes of the sequence, from the ESC
  uint64_t dataBytes = 0;  // binary data after it that belongs to it (ESC*b#W and kin)
};

// Measures the escape sequence at the start of `bytes` (which begins with ESC).
EscapeExtent MeasureEscape(std::string_view bytes);

// A PJL command line ("@PJL ..." up to its line feed) starts `bytes`; `complete` is false
// while too few bytes are given to tell.
struct PjlCheck {
  bool complete = true;  // enough bytes to tell
  bool isPjl = false;    // the bytes start a PJL line
};
PjlCheck StartsPjlLine(std::string_view bytes);

}  // namespace jetdesk
