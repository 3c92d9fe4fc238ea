#pragma once
// The plotter the installer found on the USB bus, and the two ways it is written out: the
// line the elevated copy prints for its unprivileged parent, and the text for the person
// at the dialog.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/PlotterUsbIds.h"

namespace jetdesk::drivekit {

struct FoundPlotter {
  PlotterUsbIds ids;    // its idVendor and idProduct
  uint8_t bus = 0;      // USB bus number
  uint8_t address = 0;  // device number on that bus

  bool operator==(const FoundPlotter&) const = default;
};

// "plotter vvvv:pppp bus B device D", without a newline: what "Drivekit --install-rule"
// prints on its standard output after installing the rule for `plotter`.
std::string PlotterReportLine(const FoundPlotter& plotter);

// The plotter named by the first line of `output` that starts with "plotter "; nullopt
// when there is no such line or it is not exactly a report line (other lines are ignored,
// so nothing else a program prints can pass for a report).
std::optional<FoundPlotter> ParsePlotterReport(std::string_view output);

// "绘图仪 USB vvvv:pppp（总线 B，设备 D）": which device was set up, for a message.
std::string PlotterDescription(const FoundPlotter& plotter);

}  // namespace jetdesk::drivekit
