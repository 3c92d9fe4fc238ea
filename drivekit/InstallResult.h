#pragma once
// What an installation attempt came to: success, or the step that failed and a text for
// the person at the dialog.

#include <string>

namespace jetdesk::drivekit {

// The step of the installation that failed.
enum class InstallFailure {
  kNone,            // the installation succeeded
  kRuleFolder,      // the rules folder could not be created
  kRuleFile,        // the rule file could not be written
  kReloadRules,     // udevadm could not be run, or did not reload the rules
  kTriggerDevices,  // udevadm did not apply the rule to a plotter already plugged in
  kElevation,       // the installer could not run with administrator rights
};

struct InstallResult {
  InstallFailure failure = InstallFailure::kNone;  // kNone on success
  std::string message;                             // what went wrong; empty on success

  bool Succeeded() const { return failure == InstallFailure::kNone; }
};

}  // namespace jetdesk::drivekit
