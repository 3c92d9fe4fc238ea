/*
 * Converts USB ids between uint16_t and hexadecimal text and reads or writes them as the two [USB]
 * keys. Parsing takes one to four digits in either case and gives nullopt if either id is
 * unreadable. Writing uses four lowercase digits, so a saved pair loads back unchanged.
 */
#include "config/PlotterUsbIds.h"

#include <cstdio>

#include "platform/IniProfile.h"
#include "platform/ProgramPaths.h"

namespace jetdesk {

namespace {

// Four hex digits cap the value at 0xffff, so the final cast never loses bits.
constexpr size_t kMaxIdDigits = 4;

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string UsbIdText(uint16_t id) {
  char text[8];
  // %04x pads, so 0x3f becomes "003f"; the 8-byte buffer holds those four digits and the
  // terminator.
  std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id));
  return text;
}

std::string UsbIdsText(PlotterUsbIds ids) {
  return UsbIdText(ids.vendor) + ":" + UsbIdText(ids.product);
}

std::optional<uint16_t> ParseUsbId(std::string_view text) {
  // Text that is empty or over four characters is refused, and a sign or "0x" prefix then fails in
  // HexDigitValue.
  if (text.empty() || text.size() > kMaxIdDigits) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<uint16_t>(value);
}

std::optional<PlotterUsbIds> ParseUsbIds(std::string_view text) {
  // Only the first colon splits, so a second colon lands in the product half and makes it invalid.
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::optional<uint16_t> vendor = ParseUsbId(text.substr(0, colon));
  const std::optional<uint16_t> product = ParseUsbId(text.substr(colon + 1));
  if (!vendor || !product) return std::nullopt;
  return PlotterUsbIds{*vendor, *product};
}

std::optional<PlotterUsbIds> LoadPlotterUsbIds(const std::filesystem::path& iniPath) {
  const IniProfile ini(iniPath);
  // A missing key reads as the empty default, which ParseUsbId refuses.
  const std::optional<uint16_t> vendor = ParseUsbId(ini.ReadString(kUsbSection, kUsbVendorKey, ""));
  const std::optional<uint16_t> product =
      ParseUsbId(ini.ReadString(kUsbSection, kUsbProductKey, ""));
  if (!vendor || !product) return std::nullopt;
  return PlotterUsbIds{*vendor, *product};
}

bool SavePlotterUsbIds(const std::filesystem::path& iniPath, PlotterUsbIds ids) {
  // The folders are made first, and if that fails nothing is written.
  if (iniPath.has_parent_path() && !MakePrivateFolders(iniPath.parent_path())) return false;
  IniProfile ini(iniPath);
  ini.WriteString(kUsbSection, kUsbVendorKey, UsbIdText(ids.vendor));
  ini.WriteString(kUsbSection, kUsbProductKey, UsbIdText(ids.product));
  return ini.Flush();
}

}  // namespace jetdesk
