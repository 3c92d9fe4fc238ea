#pragma once
// Whether bytes look like a plot file at all. HP-GL is text; any byte value above 127 may
// occur (GB18030 label text, encoded polylines), but control bytes other than the few
// that plot files use are rare. Random data, pictures, archives and UTF-16 text are full
// of them, and read as HP-GL they give strokes of random length.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace jetdesk {

// Bytes from the start of a file that are looked at.
inline constexpr size_t kPlotTextSampleBytes = size_t{64} << 10;
// A sample with more than one control byte in this many is not a plot file.
inline constexpr size_t kBytesPerControlByteAllowed = 50;

// Counts the control bytes of `sample` other than tab, line feed, vertical tab, form feed,
// carriage return, ETX and EOT (label terminators), ESC (printer escapes) and SUB (the DOS
// end-of-file mark); DEL counts as one.
size_t CountControlBytes(std::string_view sample);

// False when more than one byte in kBytesPerControlByteAllowed of `sample` (the first
// kPlotTextSampleBytes of a file) is a control byte. An empty sample is text.
bool LooksLikePlotText(std::string_view sample);

// Bytes at the start of `head` (the first bytes of a file, or of what follows an earlier
// preamble) that the reader passes over before any drawing instruction: the NUL padding
// that drivers printing to a file put first, blanks, and the printer-language wrappers
// around HP-GL/2 (PJL lines, PCL escapes with the data they announce). Their control bytes
// say nothing about the file, so they are left out of the judgement. May exceed
// head.size() when an escape's data runs on beyond it; stops before a wrapper that is cut
// off at the end of `head`.
uint64_t PlotPreambleBytes(std::string_view head);

}  // namespace jetdesk
