#include "DriverInstaller.h"

#include <system_error>

#include "RuleInstaller.h"

namespace jetdesk::drivekit {
namespace {

// Reads what the elevated copy of this program reported.
InstallResult ResultOfElevatedRun(const CommandOutcome& outcome) {
  if (!outcome.started) {
    return InstallResult{
        InstallFailure::kElevation,
        "无法运行 pkexec（" +
            std::error_code(outcome.startError, std::generic_category()).message() +
            "），无法取得管理员权限。请以 root 身份运行“Drivekit " + kInstallRuleArgument + "”。"};
  }
  if (outcome.Succeeded()) return {};
  if (outcome.signal == 0 && outcome.exitCode == kPkexecDismissed) {
    return InstallResult{InstallFailure::kElevation, "已取消管理员授权，驱动未安装。"};
  }
  if (outcome.signal == 0 && outcome.exitCode == kPkexecNotAuthorised) {
    return InstallResult{InstallFailure::kElevation,
                         outcome.WithErrorLine("未获得管理员授权，驱动未安装")};
  }
  const InstallFailure failure =
      outcome.signal == 0 ? FailureFromExitStatus(outcome.exitCode) : InstallFailure::kElevation;
  // The elevated copy wrote its message to stderr; fall back on how it ended.
  const std::string message = outcome.FirstErrorLine();
  return InstallResult{failure,
                       message.empty() ? "驱动安装失败（" + outcome.EndingText() + "）" : message};
}

}  // namespace

std::vector<std::string> ElevatedInstallCommand(const InstallSetup& setup) {
  std::vector<std::string> command = {"pkexec", setup.programPath.string(), kInstallRuleArgument};
  if (setup.root != "/") {
    command.push_back(kRootArgument);
    command.push_back(setup.root.string());
  }
  return command;
}

InstallResult InstallDriver(const InstallSetup& setup) {
  if (setup.runningAsRoot) return InstallUdevRule(setup.root, *setup.runner);
  return ResultOfElevatedRun(setup.runner->Run(ElevatedInstallCommand(setup)));
}

int ExitStatusFor(const InstallResult& result) {
  return static_cast<int>(result.failure);
}

InstallFailure FailureFromExitStatus(int exitStatus) {
  // Statuses outside the installer's own steps come from elsewhere (a crash, pkexec).
  if (exitStatus < static_cast<int>(InstallFailure::kNone) ||
      exitStatus > static_cast<int>(InstallFailure::kTriggerDevices)) {
    return InstallFailure::kElevation;
  }
  return static_cast<InstallFailure>(exitStatus);
}

}  // namespace jetdesk::drivekit
