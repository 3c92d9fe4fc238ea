// Installing the rule below a temporary root, with udevadm played by a fake runner.

#include "RuleInstaller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>

#include "FakeCommandRunner.h"
#include "UdevRule.h"
#include "support/TestSupport.h"

namespace jetdesk::drivekit {
namespace {

namespace fs = std::filesystem;
using test::FakeCommandRunner;

// A plotter of another maker than the built-in ids.
constexpr PlotterUsbIds kIds = {0x0BDA, 0x00A1};

const std::vector<std::vector<std::string>> kBothUdevadmCommands = {
    {"udevadm", "control", "--reload-rules"},
    {"udevadm", "trigger", "--subsystem-match=usb", "--attr-match=idVendor=0bda", "--action=add"}};

fs::perms ModeOf(const fs::path& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

// Sets the umask for as long as it lives.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }

 private:
  mode_t previous_;
};

// The rule names the given ids, udev replays that maker's devices. Whatever the umask:
// folders 0755, the rule 0644 (never writable by others, always readable by udev), an
// older rule replaced whole, no temporary file left behind.
TEST(RuleInstaller, WritesTheRuleWithFixedModesThenReloadsAndTriggers) {
  for (const mode_t mask : {mode_t{0}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const jetdesk::test::TempDir root;
    FakeCommandRunner runner;
    const fs::path rule = RuleFilePath(root.path());
    {
      const ScopedUmask scoped(mask);
      ASSERT_TRUE(InstallUdevRule(root.path(), kIds, runner).Succeeded());
    }
    EXPECT_EQ(rule, root.path() / "etc/udev/rules.d/60-jetdesk-plotter.rules");
    EXPECT_EQ(jetdesk::test::ReadFileText(rule), PlotterUdevRule(kIds));
    EXPECT_EQ(ModeOf(rule), fs::perms(0644));
    EXPECT_EQ(ModeOf(root.path() / "etc/udev"), fs::perms(0755));
    EXPECT_EQ(ModeOf(rule.parent_path()), fs::perms(0755));
    EXPECT_EQ(runner.commands, kBothUdevadmCommands);

    // Again over a longer, world-writable old rule.
    std::ofstream(rule) << std::string(1000, '#');
    fs::permissions(rule, fs::perms(0666));
    ASSERT_TRUE(InstallUdevRule(root.path(), kIds, runner).Succeeded());
    EXPECT_EQ(jetdesk::test::ReadFileText(rule), PlotterUdevRule(kIds));
    EXPECT_EQ(ModeOf(rule), fs::perms(0644));
    EXPECT_EQ(std::distance(fs::directory_iterator(rule.parent_path()), fs::directory_iterator()),
              1);
  }
}

struct FailureCase {
  const char* name;
  std::function<void(const fs::path& root)> spoil;  // makes a step fail; root may refuse
  std::vector<CommandOutcome> udevadm;              // what the udevadm calls answer
  InstallFailure failure;
  std::string message;  // the message, with "<rules.d>" standing for the rules folder
  size_t commandsRun;   // udevadm calls made before the stop
};

// Each step stops the installation with its own message. The file steps are spoilt in ways
// that also stop root, since the tests may run as root.
TEST(RuleInstaller, StopsAtTheFirstFailingStepAndSaysWhich) {
  const FailureCase cases[] = {
      {"root is a file",
       [](const fs::path& root) { std::ofstream(root / "etc"); },
       {},
       InstallFailure::kRuleFolder,
       "无法创建规则文件夹：<rules.d>（Not a directory）",
       0},
      {"rule path is a folder",
       [](const fs::path& root) { fs::create_directories(RuleFilePath(root) / "inside"); },
       {},
       InstallFailure::kRuleFile,
       "无法写入规则文件：<rules.d>/60-jetdesk-plotter.rules（Is a directory）",
       0},
      {"udevadm missing",
       nullptr,
       {FakeCommandRunner::NotStarted(ENOENT)},
       InstallFailure::kReloadRules,
       "无法运行 udevadm（No such file or directory）：规则文件已写入，但尚未通知 udev。",
       1},
      {"reload exits 1",
       nullptr,
       {FakeCommandRunner::Exited(1, "\nFailed to send reload request: No such file\nmore\n")},
       InstallFailure::kReloadRules,
       "udevadm 未能重新加载规则（退出码 1）：Failed to send reload request: No such file",
       1},
      {"trigger exits 1",
       nullptr,
       {FakeCommandRunner::Exited(0), FakeCommandRunner::Exited(1)},
       InstallFailure::kTriggerDevices,
       "udevadm 未能让已连接的绘图仪套用新规则（退出码 1）",
       2},
      {"trigger killed",
       nullptr,
       {FakeCommandRunner::Exited(0), FakeCommandRunner::Killed(SIGKILL)},
       InstallFailure::kTriggerDevices,
       "udevadm 未能让已连接的绘图仪套用新规则（被信号 9 终止）",
       2},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const jetdesk::test::TempDir root;
    if (c.spoil) c.spoil(root.path());
    FakeCommandRunner runner(c.udevadm);
    const InstallResult result = InstallUdevRule(root.path(), kIds, runner);
    std::string expected = c.message;
    if (const size_t at = expected.find("<rules.d>"); at != std::string::npos) {
      expected.replace(at, 9, RuleFilePath(root.path()).parent_path().string());
    }
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.message, expected);
    EXPECT_EQ(runner.commands.size(), c.commandsRun);
    if (fs::is_directory(RuleFilePath(root.path()).parent_path())) {
      // Only the rule itself (or the folder in its way) remains, never a temporary file.
      EXPECT_EQ(std::distance(fs::directory_iterator(RuleFilePath(root.path()).parent_path()),
                              fs::directory_iterator()),
                1);
    }
  }
}

}  // namespace
}  // namespace jetdesk::drivekit
