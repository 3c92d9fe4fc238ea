#pragma once
// Installs the udev rule for a plotter's ids: writes it into <root>/etc/udev/rules.d, then
// has udev reload its rules and replay the "add" event of a plotter that is plugged in.
// Needs write access to the rules folder and, for udevadm, root.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandRunner.h"
#include "InstallResult.h"
#include "config/PlotterUsbIds.h"

namespace jetdesk::drivekit {

// Where the rule file goes below `root` ("/" on a real system).
std::filesystem::path RuleFilePath(const std::filesystem::path& root);

// The udevadm commands run after the file is written, in order; the second replays the
// USB devices of the plotter's maker, `vendorId`.
std::vector<std::string> ReloadRulesCommand();
std::vector<std::string> TriggerPlotterCommand(uint16_t vendorId);

// Writes the rule file for `ids` atomically (a temporary file in the same folder, renamed
// over the old one) with mode 0644, creating the folder when missing, then runs the two
// udevadm commands through `runner`. Stops at the first step that fails and says which.
InstallResult InstallUdevRule(const std::filesystem::path& root, PlotterUsbIds ids,
                              CommandRunner& runner);

}  // namespace jetdesk::drivekit
