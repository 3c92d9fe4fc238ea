#pragma once
// The udev rule that lets members of group plugdev use the plotter without root: it gives
// the plotter's USB device node to that group, read-write for owner and group only.

#include <cstdint>
#include <string>

#include "config/PlotterUsbIds.h"

namespace jetdesk::drivekit {

// The rule file's name; the "60-" prefix orders it after the system's own USB rules.
inline constexpr const char* kUdevRuleFileName = "60-jetdesk-plotter.rules";
// The group that receives the device.
inline constexpr const char* kPlotterGroup = "plugdev";
// The device node's mode: owner and group may read and write, others nothing.
inline constexpr const char* kPlotterDeviceMode = "0660";

// The USB library's built-in ids, which the packaged rule names.
PlotterUsbIds BuiltInPlotterIds();

// The whole text of the rule file for a plotter with `ids`, ending in a newline.
std::string PlotterUdevRule(PlotterUsbIds ids);
// The rule for the built-in ids.
std::string PlotterUdevRule();

}  // namespace jetdesk::drivekit
