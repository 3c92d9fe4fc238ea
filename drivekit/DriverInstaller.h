#pragma once
// The "安装驱动" action. The plotter is found on the USB bus and the udev rule written for
// its ids by a root process: this one when it runs as root, otherwise a copy of this
// program run through pkexec (which asks for an administrator's password) with
// --install-rule. That copy reports its failed step through its exit status and its
// message on stderr, and on success the plotter it set up as a report line on stdout.
// The plotter's ids are then saved in the user's config.ini, by this process, never by the
// elevated copy: the configuration belongs to the user.

#include <filesystem>
#include <string>
#include <vector>

#include "CommandRunner.h"
#include "InstallResult.h"
#include "PlotterFinder.h"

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
  PlotterFinder* finder = nullptr;    // finds the plotter when this process is root
  std::filesystem::path root = "/";   // the folder the rule is installed below
  std::filesystem::path programPath;  // absolute path of this program, for pkexec
  std::filesystem::path configPath;   // the config.ini that receives the plotter's ids
  bool runningAsRoot = false;         // whether the effective user is root
};

// The command that runs this program again with administrator rights.
std::vector<std::string> ElevatedInstallCommand(const InstallSetup& setup);

// What a root process does: finds the plotter through `finder` and installs the rule for
// its ids below `root`. With no plotter, or no list of devices, nothing is installed and
// no command is run. Saves nothing.
InstallResult InstallRuleForAttachedPlotter(const std::filesystem::path& root,
                                            PlotterFinder& finder, CommandRunner& runner);

// Installs the rule, directly or through pkexec, then saves the plotter's ids in
// setup.configPath. The result says which step failed; on success, which plotter was set
// up (also when only the save failed).
InstallResult InstallDriver(const InstallSetup& setup);

// "驱动安装完成！" and, on a second line, which plotter was set up.
std::string CompletionMessage(const FoundPlotter& plotter);

// The exit status of "Drivekit --install-rule" for `result` (0 on success), and back.
int ExitStatusFor(const InstallResult& result);
InstallFailure FailureFromExitStatus(int exitStatus);

}  // namespace jetdesk::drivekit
