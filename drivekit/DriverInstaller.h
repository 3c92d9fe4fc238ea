#pragma once
// The "安装驱动" action: installs the udev rule directly when running as root, otherwise runs
// this program again through pkexec, which asks for an administrator's password and starts
// the copy with --install-rule; that copy reports through its exit status and stderr.

#include <filesystem>
#include <string>
#include <vector>

#include "CommandRunner.h"
#include "InstallResult.h"

namespace jetdesk::drivekit {

// The argument that makes Drivekit install the rule without a window, and the one that
// names another root folder for it.
inline constexpr const char* kInstallRuleArgument = "--install-rule";
inline constexpr const char* kRootArgument = "--root";

// pkexec's own exit statuses.
inline constexpr int kPkexecDismissed = 126;      // the password dialog was dismissed
inline constexpr int kPkexecNotAuthorised = 127;  // not authorised, or pkexec failed

// What the installation needs from its surroundings.
struct InstallSetup {
  CommandRunner* runner = nullptr;    // runs pkexec and udevadm
  std::filesystem::path root = "/";   // the folder the rule is installed below
  std::filesystem::path programPath;  // absolute path of this program, for pkexec
  bool runningAsRoot = false;         // whether the effective user is root
};

// The command that runs this program again with administrator rights.
std::vector<std::string> ElevatedInstallCommand(const InstallSetup& setup);

// Installs the rule, directly or through pkexec. The result says which step failed.
InstallResult InstallDriver(const InstallSetup& setup);

// The exit status of "Drivekit --install-rule" for `result` (0 on success), and back.
int ExitStatusFor(const InstallResult& result);
InstallFailure FailureFromExitStatus(int exitStatus);

}  // namespace jetdesk::drivekit
