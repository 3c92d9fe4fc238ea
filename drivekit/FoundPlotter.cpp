/*
 * Writes a found plotter as one report line and reads it back from another process's output. Both
 * directions share the three word constants, so a written line round-trips. ParsePlotterReport
 * finds the first line starting with "plotter " and hands it to the strict ParseReportLine.
 */
#include "FoundPlotter.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace jetdesk::drivekit {
namespace {

constexpr std::string_view kReportStart = "plotter ";
constexpr std::string_view kBusWord = " bus ";
constexpr std::string_view kDeviceWord = " device ";

// Removes `word` from the front of `text`; false, `text` unchanged, when it is not there.
bool Consume(std::string_view& text, std::string_view word) {
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

// Reads a decimal bus or device number from the front of `text` into `value`.
bool ConsumeNumber(std::string_view& text, uint8_t& value) {
  unsigned number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Values above 255 are rejected instead of wrapping into the uint8_t fields; from_chars also
  // refuses a sign or leading space.
  if (error != std::errc() || number > std::numeric_limits<uint8_t>::max()) return false;
  value = static_cast<uint8_t>(number);
  text.remove_prefix(static_cast<size_t>(end - text.data()));
  return true;
}

// Reads one whole report line (without its newline).
std::optional<FoundPlotter> ParseReportLine(std::string_view line) {
  FoundPlotter plotter;
  if (!Consume(line, kReportStart)) return std::nullopt;
  // Without a space, find gives npos and min clamps it to the size, so the ids take the rest of
  // the line.
  const size_t idsEnd = std::min(line.find(' '), line.size());
  const std::optional<PlotterUsbIds> ids = ParseUsbIds(line.substr(0, idsEnd));
  if (!ids) return std::nullopt;
  plotter.ids = *ids;
  line.remove_prefix(idsEnd);
  // The final empty check rejects trailing text such as a carriage return, so only an exact report
  // line passes.
  if (!Consume(line, kBusWord) || !ConsumeNumber(line, plotter.bus) ||
      !Consume(line, kDeviceWord) || !ConsumeNumber(line, plotter.address) || !line.empty()) {
    return std::nullopt;
  }
  return plotter;
}

}  // namespace

std::string PlotterReportLine(const FoundPlotter& plotter) {
  return std::string(kReportStart) + UsbIdsText(plotter.ids) + std::string(kBusWord) +
         std::to_string(plotter.bus) + std::string(kDeviceWord) + std::to_string(plotter.address);
}

std::optional<FoundPlotter> ParsePlotterReport(std::string_view output) {
  while (!output.empty()) {
    const size_t newline = output.find('\n');
    const std::string_view line = output.substr(0, newline);
    // Only the first matching line counts: if it is malformed the result is nullopt, even when a
    // later line would parse.
    if (line.starts_with(kReportStart)) return ParseReportLine(line);
    if (newline == std::string_view::npos) break;
    output.remove_prefix(newline + 1);
  }
  return std::nullopt;
}

std::string PlotterDescription(const FoundPlotter& plotter) {
  return "绘图仪 USB " + UsbIdsText(plotter.ids) + "（总线 " + std::to_string(plotter.bus) +
         "，设备 " + std::to_string(plotter.address) + "）";
}

}  // namespace jetdesk::drivekit
