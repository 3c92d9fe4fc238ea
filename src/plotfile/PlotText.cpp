/*
 * Tells plot text from other data and measures the printer-language preamble before the drawing. A
 * constant table marks which byte values count as control bytes; CountControlBytes counts them,
 * and LooksLikePlotText holds the count of the first sample bytes against their number.
 * PlotPreambleBytes steps past padding, escapes with their announced data and PJL lines, and
 * returns where it stopped.
 */
#include "plotfile/PlotText.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "plotfile/PrinterEscape.h"

namespace jetdesk {
namespace {

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;

constexpr std::array<bool, 256> MakeControlTable() {
  std::array<bool, 256> control{};
  for (int c = 0; c < kFirstPrintable; ++c) control[static_cast<size_t>(c)] = true;
  for (char allowed : {'\t', '\n', '\v', '\f', '\r', '\x03', '\x04', '\x1b', '\x1a'}) {
    control[static_cast<uint8_t>(allowed)] = false;
  }
  control[kDelete] = true;
  return control;
}
constexpr std::array<bool, 256> kIsControl = MakeControlTable();

constexpr bool IsPadding(char c) {
  return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

size_t CountControlBytes(std::string_view sample) {
  return static_cast<size_t>(std::count_if(
      sample.begin(), sample.end(), [](char c) { return kIsControl[static_cast<uint8_t>(c)]; }));
}

bool LooksLikePlotText(std::string_view sample) {
  sample = sample.substr(0, kPlotTextSampleBytes);
  // A full 64 KiB sample of 65536 bytes passes with 1310 control bytes (65500) and fails with 1311
  // (65550).
  return CountControlBytes(sample) * kBytesPerControlByteAllowed <= sample.size();
}

uint64_t PlotPreambleBytes(std::string_view head) {
  size_t at = 0;
  for (;;) {
    while (at < head.size() && IsPadding(head[at])) ++at;
    const std::string_view rest = head.substr(at);
    if (rest.empty()) return at;
    if (rest.front() == kEscape) {
      const EscapeExtent escape = MeasureEscape(rest);
      if (!escape.complete) return at;
      // Nothing past the announced data lies within `head`, so the scan ends here.
      if (escape.dataBytes > rest.size() - escape.length)
        return at + escape.length + escape.dataBytes;
      at += escape.length + static_cast<size_t>(escape.dataBytes);
      continue;
    }
    const PjlCheck pjl = StartsPjlLine(rest);
    // A line that is PJL or too short to tell ends the scan only when it is not confirmed as PJL.
    if (!pjl.complete || !pjl.isPjl) return at;
    const size_t lineEnd = rest.find('\n');
    if (lineEnd == std::string_view::npos) return at;
    at += lineEnd + 1;
  }
}

}  // namespace jetdesk
