#pragma once
// The plotter's USB ids as config.ini names them, in section [USB]:
//
//   [USB]
//   VENDORID=1234
//   PRODUCTID=5678
//
// four hexadecimal digits each. Missing or unreadable keys name no ids, and the USB library
// keeps to its built-in pair and its search by shape. The section is read and written on
// its own; the settings record does not hold it, so saving the settings keeps it as it is.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jetdesk {

inline constexpr const char* kUsbSection = "USB";
inline constexpr const char* kUsbVendorKey = "VENDORID";
inline constexpr const char* kUsbProductKey = "PRODUCTID";

struct PlotterUsbIds {
  uint16_t vendor = 0;   // idVendor
  uint16_t product = 0;  // idProduct

  bool operator==(const PlotterUsbIds&) const = default;
};

// "vvvv", four lowercase hexadecimal digits, as the kernel writes an id in sysfs.
std::string UsbIdText(uint16_t id);
// "vvvv:pppp", as lsusb spells ids.
std::string UsbIdsText(PlotterUsbIds ids);
// Reads "vvvv:pppp" (one to four hexadecimal digits each side, nothing more); nullopt for
// anything else.
std::optional<PlotterUsbIds> ParseUsbIds(std::string_view text);
// One id of config.ini: one to four hexadecimal digits; nullopt for anything else.
std::optional<uint16_t> ParseUsbId(std::string_view text);

// The ids `iniPath` names; nullopt when either key is missing or not an id.
std::optional<PlotterUsbIds> LoadPlotterUsbIds(const std::filesystem::path& iniPath);
// Writes both keys into `iniPath`, keeping the rest of the file (atomically, making missing
// folders as a settings save does). False, the file untouched, when it cannot be written.
bool SavePlotterUsbIds(const std::filesystem::path& iniPath, PlotterUsbIds ids);

}  // namespace jetdesk
