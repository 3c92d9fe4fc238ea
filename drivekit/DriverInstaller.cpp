#include "DriverInstaller.h"

#include <system_error>

#include "RuleInstaller.h"

namespace jetdesk::drivekit {
namespace {

constexpr const char* kNoPlotterMessage =
    "未找到绘图仪：请用 USB 线接好绘图仪并打开电源，然后再安装驱动。";
constexpr const char* kListDevicesMessage = "无法列出 USB 设备，驱动未安装。";

// A search that found nothing to install for (kNoPlotter or kListDevices). The texts are
// the parent's own, so that whatever else the elevated copy wrote on stderr cannot hide them.
InstallResult NothingInstalled(InstallFailure failure) {
  return InstallResult{
      failure, failure == InstallFailure::kNoPlotter ? kNoPlotterMessage : kListDevicesMessage};
}

// Reads how the elevated copy of this program ended and which plotter it reported.
InstallResult ResultOfElevatedRun(const CommandOutcome& outcome) {
  if (!outcome.started) {
    return InstallResult{
        InstallFailure::kElevation,
        "无法运行 pkexec（" +
            std::error_code(outcome.startError, std::generic_category()).message() +
            "），无法取得管理员权限。请以 root 身份运行“Drivekit " + kInstallRuleArgument + "”。"};
  }
  if (outcome.Succeeded()) {
    InstallResult result;
    result.plotter = ParsePlotterReport(outcome.output);
    if (!result.plotter) {
      // The rule may well be in place, but without the ids the programs would not know it.
      result.failure = InstallFailure::kReport;
      result.message = "驱动安装程序没有报告它找到的绘图仪，绘图仪的 USB 编号未保存。";
    }
    return result;
  }
  if (outcome.signal == 0 && outcome.exitCode == kPkexecDismissed) {
    return InstallResult{InstallFailure::kElevation, "已取消管理员授权，驱动未安装。"};
  }
  if (outcome.signal == 0 && outcome.exitCode == kPkexecNotAuthorised) {
    return InstallResult{InstallFailure::kElevation,
                         outcome.WithErrorLine("未获得管理员授权，驱动未安装")};
  }
  const InstallFailure failure =
      outcome.signal == 0 ? FailureFromExitStatus(outcome.exitCode) : InstallFailure::kElevation;
  if (failure == InstallFailure::kNoPlotter || failure == InstallFailure::kListDevices) {
    return NothingInstalled(failure);
  }
  // The elevated copy wrote its message to stderr; fall back on how it ended.
  const std::string message = outcome.FirstErrorLine();
  return InstallResult{failure,
                       message.empty() ? "驱动安装失败（" + outcome.EndingText() + "）" : message};
}

// Saves the ids of the plotter `installed` names in `configPath`.
InstallResult SaveIds(InstallResult installed, const std::filesystem::path& configPath) {
  if (!SavePlotterUsbIds(configPath, installed.plotter->ids)) {
    installed.failure = InstallFailure::kSaveIds;
    installed.message = "驱动已为" + PlotterDescription(*installed.plotter) +
                        "安装，但无法把它的 USB 编号保存到 " + configPath.string() + "。";
  }
  return installed;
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

InstallResult InstallRuleForAttachedPlotter(const std::filesystem::path& root,
                                            PlotterFinder& finder, CommandRunner& runner) {
  const PlotterSearch search = finder.FindPlotter();
  if (!search.listed) return NothingInstalled(InstallFailure::kListDevices);
  if (!search.plotter) return NothingInstalled(InstallFailure::kNoPlotter);
  InstallResult result = InstallUdevRule(root, search.plotter->ids, runner);
  if (result.Succeeded()) result.plotter = search.plotter;
  return result;
}

InstallResult InstallDriver(const InstallSetup& setup) {
  InstallResult installed =
      setup.runningAsRoot ? InstallRuleForAttachedPlotter(setup.root, *setup.finder, *setup.runner)
                          : ResultOfElevatedRun(setup.runner->Run(ElevatedInstallCommand(setup)));
  if (!installed.Succeeded()) return installed;
  return SaveIds(std::move(installed), setup.configPath);
}

std::string CompletionMessage(const FoundPlotter& plotter) {
  return "驱动安装完成！\n" + PlotterDescription(plotter);
}

int ExitStatusFor(const InstallResult& result) {
  return static_cast<int>(result.failure);
}

InstallFailure FailureFromExitStatus(int exitStatus) {
  // Statuses outside the elevated copy's own steps come from elsewhere (a crash, pkexec).
  if (exitStatus < static_cast<int>(InstallFailure::kNone) ||
      exitStatus > static_cast<int>(kLastElevatedFailure)) {
    return InstallFailure::kElevation;
  }
  return static_cast<InstallFailure>(exitStatus);
}

}  // namespace jetdesk::drivekit
