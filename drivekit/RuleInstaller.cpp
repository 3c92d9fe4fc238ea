#include "RuleInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

#include "UdevRule.h"

namespace jetdesk::drivekit {
namespace {

// udev reads the rule as any user; only root may change it.
constexpr mode_t kRuleFileMode = 0644;
// Folders created on the way to the rules folder.
constexpr mode_t kRuleFolderMode = 0755;

std::string Reason(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Creates `folder` and its missing parents with exactly kRuleFolderMode, whatever the
// umask: never writable by others, always searchable by udev. Returns 0 or the errno of
// the step that failed.
int CreateFolders(const std::filesystem::path& folder) {
  if (folder.empty()) return 0;  // the current folder
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  if (folder.parent_path() != folder) {
    if (const int error = CreateFolders(folder.parent_path()); error != 0) return error;
  }
  if (mkdir(folder.c_str(), kRuleFolderMode) != 0) return errno == EEXIST ? 0 : errno;
  return chmod(folder.c_str(), kRuleFolderMode) == 0 ? 0 : errno;
}

// Writes all of `text` to `fd`. Returns 0 or errno.
int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    text.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// Writes `text` to a hidden temporary file beside `target` (udev only reads "*.rules"),
// sets its mode and renames it over `target`, so udev sees the old rule or the whole new
// one, never a part. Returns 0 or errno; the temporary file does not outlive a failure.
int WriteFileAtomically(const std::filesystem::path& target, std::string_view text) {
  std::string temporary =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = fchmod(fd, kRuleFileMode) == 0 ? WriteAll(fd, text) : errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

// Runs one udevadm step; an empty string when it succeeded, else what went wrong, starting
// with `failedText` (what udevadm did not do).
std::string RunUdevadm(CommandRunner& runner, const std::vector<std::string>& command,
                       const std::string& failedText) {
  const CommandOutcome outcome = runner.Run(command);
  if (outcome.Succeeded()) return {};
  if (!outcome.started) {
    return "无法运行 udevadm（" + Reason(outcome.startError) +
           "）：规则文件已写入，但尚未通知 udev。";
  }
  return outcome.WithErrorLine(failedText + "（" + outcome.EndingText() + "）");
}

}  // namespace

std::filesystem::path RuleFilePath(const std::filesystem::path& root) {
  return root / "etc" / "udev" / "rules.d" / kUdevRuleFileName;
}

std::vector<std::string> ReloadRulesCommand() {
  return {"udevadm", "control", "--reload-rules"};
}

std::vector<std::string> TriggerPlotterCommand(uint16_t vendorId) {
  return {"udevadm", "trigger", "--subsystem-match=usb",
          "--attr-match=idVendor=" + UsbIdText(vendorId), "--action=add"};
}

InstallResult InstallUdevRule(const std::filesystem::path& root, PlotterUsbIds ids,
                              CommandRunner& runner) {
  const std::filesystem::path target = RuleFilePath(root);
  if (const int error = CreateFolders(target.parent_path()); error != 0) {
    return InstallResult{
        InstallFailure::kRuleFolder,
        "无法创建规则文件夹：" + target.parent_path().string() + "（" + Reason(error) + "）"};
  }
  if (const int error = WriteFileAtomically(target, PlotterUdevRule(ids)); error != 0) {
    return InstallResult{InstallFailure::kRuleFile,
                         "无法写入规则文件：" + target.string() + "（" + Reason(error) + "）"};
  }
  if (std::string problem = RunUdevadm(runner, ReloadRulesCommand(), "udevadm 未能重新加载规则");
      !problem.empty()) {
    return InstallResult{InstallFailure::kReloadRules, std::move(problem)};
  }
  if (std::string problem = RunUdevadm(runner, TriggerPlotterCommand(ids.vendor),
                                       "udevadm 未能让已连接的绘图仪套用新规则");
      !problem.empty()) {
    return InstallResult{InstallFailure::kTriggerDevices, std::move(problem)};
  }
  return {};
}

}  // namespace jetdesk::drivekit
