#pragma once
// What an installation attempt came to: success with the plotter it was set up for, or the
// step that failed and a text for the person at the dialog.

#include <optional>
#include <string>
#include <utility>

#include "FoundPlotter.h"

namespace jetdesk::drivekit {

// The step of the installation that failed. The steps up to kListDevices are those of
// "Drivekit --install-rule" and travel as its exit status, so their numbers stay fixed.
enum class InstallFailure {
  kNone,            // the installation succeeded
  kRuleFolder,      // the rules folder could not be created
  kRuleFile,        // the rule file could not be written
  kReloadRules,     // udevadm could not be run, or did not reload the rules
  kTriggerDevices,  // udevadm did not apply the rule to a plotter already plugged in
  kNoPlotter,       // no USB device answered as a plotter; nothing was installed
  kListDevices,     // the USB devices could not be listed; nothing was installed
  kElevation,       // the installer could not run with administrator rights
  kReport,          // the elevated copy succeeded but did not say which plotter it set up
  kSaveIds,         // the rule is installed, but the plotter's ids could not be saved
};

// The last failure that "Drivekit --install-rule" reports through its exit status.
inline constexpr InstallFailure kLastElevatedFailure = InstallFailure::kListDevices;

struct InstallResult {
  InstallResult() = default;  // success, before the plotter is named
  InstallResult(InstallFailure failedStep, std::string text)
      : failure(failedStep), message(std::move(text)) {}

  InstallFailure failure = InstallFailure::kNone;  // kNone on success
  std::string message;                             // what went wrong; empty on success
  std::optional<FoundPlotter> plotter;  // the plotter the rule names, once it is installed

  bool Succeeded() const { return failure == InstallFailure::kNone; }
};

}  // namespace jetdesk::drivekit
