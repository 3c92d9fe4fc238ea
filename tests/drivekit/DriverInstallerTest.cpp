// The install action: as root it finds the plotter and installs the rule for its ids,
// otherwise it runs itself through pkexec and reads the elevated copy's exit status,
// message and report; either way the unprivileged side saves the plotter's ids.

#include "DriverInstaller.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>

#include "FakeCommandRunner.h"
#include "FakePlotterFinder.h"
#include "RuleInstaller.h"
#include "UdevRule.h"
#include "support/TestSupport.h"

namespace jetdesk::drivekit {
namespace {

namespace fs = std::filesystem;
using test::FakeCommandRunner;
using test::FakePlotterFinder;
using test::kTestPlotter;

// The space in the path checks that the program reaches pkexec as one argument.
constexpr const char* kProgram = "/opt/jet desk/bin/Drivekit";
constexpr const char* kNoPlotterMessage =
    "未找到绘图仪：请用 USB 线接好绘图仪并打开电源，然后再安装驱动。";
// The line format the elevated copy prints on stdout: vendor:product in hex, then bus and device
// numbers. The unprivileged side parses it to learn the plotter's ids.
constexpr const char* kTestPlotterReport = "plotter 1234:5678 bus 1 device 4\n";

// An install below a temporary root, with its config.ini in a folder of its own.
class DriverInstallerTest : public ::testing::Test {
 protected:
  // The setup points at the fakes. The temporary root_ takes the place of the system root for the
  // rule tree, and config.ini lives under a separate temporary folder.
  InstallSetup SetupFor(FakeCommandRunner& runner, FakePlotterFinder& finder, bool asRoot) {
    InstallSetup setup;
    setup.runner = &runner;
    setup.finder = &finder;
    setup.root = root_.path();
    setup.programPath = kProgram;
    setup.configPath = ConfigPath();
    setup.runningAsRoot = asRoot;
    return setup;
  }
  // The "jetdesk" folder does not exist until saving creates it.
  // AFailedSaveIsReportedWithThePlotterSetUp puts a plain file there to make that step fail.
  fs::path ConfigPath() const { return config_.path() / "jetdesk" / "config.ini"; }
  fs::path RulePath() const { return RuleFilePath(root_.path()); }

  const jetdesk::test::TempDir root_;
  const jetdesk::test::TempDir config_;
};

TEST_F(DriverInstallerTest, AsRootInstallsTheRuleForTheFoundPlotterAndSavesItsIds) {
  FakeCommandRunner runner;
  FakePlotterFinder finder = FakePlotterFinder::Attached();
  const InstallResult result = InstallDriver(SetupFor(runner, finder, true));
  ASSERT_TRUE(result.Succeeded()) << result.message;
  EXPECT_EQ(result.plotter, kTestPlotter);
  EXPECT_EQ(CompletionMessage(*result.plotter),
            "驱动安装完成！\n绘图仪 USB 1234:5678（总线 1，设备 4）");

  EXPECT_EQ(jetdesk::test::ReadFileText(RulePath()), PlotterUdevRule(kTestPlotter.ids));
  // Reload comes before trigger. The trigger matches only USB devices whose idVendor is the found
  // plotter's vendor, here 1234.
  const std::vector<std::vector<std::string>> udevadm = {
      {"udevadm", "control", "--reload-rules"},
      {"udevadm", "trigger", "--subsystem-match=usb", "--attr-match=idVendor=1234",
       "--action=add"}};
  EXPECT_EQ(runner.commands, udevadm);  // no pkexec
  EXPECT_EQ(LoadPlotterUsbIds(ConfigPath()), kTestPlotter.ids);
}

// Saving keeps the rest of the user's configuration.
TEST_F(DriverInstallerTest, SavingTheIdsKeepsTheOtherSettings) {
  fs::create_directories(ConfigPath().parent_path());
  // The existing ids 1209:4a44 must be replaced by 1234:5678 from the report, while PRINTAUTO in
  // another section is kept.
  std::ofstream(ConfigPath()) << "[PRINT]\nPRINTAUTO=1\n[USB]\nVENDORID=1209\nPRODUCTID=4a44\n";
  FakeCommandRunner runner({FakeCommandRunner::Exited(0, "", kTestPlotterReport)});
  FakePlotterFinder finder = FakePlotterFinder::NoneAttached();
  // Not root: the only command is pkexec, and its stdout carries the report the ids are taken
  // from.
  ASSERT_TRUE(InstallDriver(SetupFor(runner, finder, false)).Succeeded());
  EXPECT_EQ(LoadPlotterUsbIds(ConfigPath()), kTestPlotter.ids);
  EXPECT_NE(jetdesk::test::ReadFileText(ConfigPath()).find("PRINTAUTO=1"), std::string::npos);
}

// Nothing is installed for a plotter nobody found: no rule, no udevadm, nothing saved.
TEST_F(DriverInstallerTest, AsRootWithoutAPlotterInstallsNothing) {
  struct Case {
    const char* name;
    FakePlotterFinder finder;
    InstallFailure failure;
    const char* message;
  };
  Case cases[] = {
      {"no plotter answered", FakePlotterFinder::NoneAttached(), InstallFailure::kNoPlotter,
       kNoPlotterMessage},
      {"devices not listed", FakePlotterFinder::Unlisted(), InstallFailure::kListDevices,
       "无法列出 USB 设备，驱动未安装。"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommandRunner runner;
    const InstallResult result = InstallDriver(SetupFor(runner, c.finder, true));
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.message, c.message);
    EXPECT_FALSE(result.plotter.has_value());
    EXPECT_TRUE(runner.commands.empty());
    // The rule would go below root/etc, so the missing folder shows that no rule step ran.
    EXPECT_FALSE(fs::exists(root_.path() / "etc"));
    EXPECT_FALSE(fs::exists(ConfigPath()));
  }
}

TEST_F(DriverInstallerTest, IdsAreSavedOnlyWhenTheRuleIsInPlace) {
  // The first outcome is the reload, which succeeds; the second is the trigger, which exits with
  // 1, so the failure is kTriggerDevices. The ids are saved only after both steps succeed.
  FakeCommandRunner runner({FakeCommandRunner::Exited(0), FakeCommandRunner::Exited(1)});
  FakePlotterFinder finder = FakePlotterFinder::Attached();
  const InstallResult result = InstallDriver(SetupFor(runner, finder, true));
  EXPECT_EQ(result.failure, InstallFailure::kTriggerDevices);
  EXPECT_FALSE(fs::exists(ConfigPath()));
}

TEST_F(DriverInstallerTest, AFailedSaveIsReportedWithThePlotterSetUp) {
  // The temporary ofstream creates an empty regular file named jetdesk, so creating the config
  // folder fails.
  std::ofstream(config_.path() / "jetdesk");  // a file where the folder should be
  FakeCommandRunner runner;
  FakePlotterFinder finder = FakePlotterFinder::Attached();
  const InstallResult result = InstallDriver(SetupFor(runner, finder, true));
  EXPECT_EQ(result.failure, InstallFailure::kSaveIds);
  EXPECT_EQ(result.message,
            "驱动已为绘图仪 USB 1234:5678（总线 1，设备 4）安装，但无法把它的 USB "
            "编号保存到 " +
                ConfigPath().string() + "。");
  // The rule is already installed when saving fails, so the result still names the plotter and the
  // message asks for no reinstall.
  EXPECT_EQ(result.plotter, kTestPlotter);
  EXPECT_TRUE(fs::exists(RulePath()));
}

TEST_F(DriverInstallerTest, ThroughPkexecSavesThePlotterTheElevatedCopyReported) {
  FakeCommandRunner runner({FakeCommandRunner::Exited(0, "", kTestPlotterReport)});
  FakePlotterFinder finder = FakePlotterFinder::NoneAttached();
  const InstallResult result = InstallDriver(SetupFor(runner, finder, false));
  ASSERT_TRUE(result.Succeeded()) << result.message;
  EXPECT_EQ(result.plotter, kTestPlotter);
  EXPECT_EQ(LoadPlotterUsbIds(ConfigPath()), kTestPlotter.ids);
  // --root passes the temporary root to the elevated copy, so it installs below the same tree as
  // this test.
  const std::vector<std::vector<std::string>> expected = {
      {"pkexec", kProgram, "--install-rule", "--root", root_.path().string()}};
  EXPECT_EQ(runner.commands, expected);
  // Only the elevated copy may open the devices and write the rule.
  EXPECT_EQ(finder.searches, 0);
  EXPECT_FALSE(fs::exists(root_.path() / "etc"));
}

// With no root set, the command carries no --root argument, and the elevated copy uses its
// default.
TEST(DriverInstallerPkexec, TheSystemRootIsNotNamed) {
  FakeCommandRunner runner;
  InstallSetup setup;
  setup.runner = &runner;
  setup.programPath = kProgram;
  EXPECT_EQ(ElevatedInstallCommand(setup),
            (std::vector<std::string>{"pkexec", kProgram, "--install-rule"}));
}

// Every way the elevated run can fail is reported, and nothing is saved.
TEST_F(DriverInstallerTest, ReportsWhatPkexecOrTheElevatedCopySaid) {
  struct Case {
    const char* name;
    CommandOutcome pkexec;
    InstallFailure failure;
    const char* message;
  };
  const Case cases[] = {
      {"dismissed", FakeCommandRunner::Exited(kPkexecDismissed), InstallFailure::kElevation,
       "已取消管理员授权，驱动未安装。"},
      {"not authorised",
       FakeCommandRunner::Exited(kPkexecNotAuthorised,
                                 "Error executing command as another user: Not authorized\n"),
       InstallFailure::kElevation,
       "未获得管理员授权，驱动未安装：Error executing command as another user: Not authorized"},
      {"pkexec missing", FakeCommandRunner::NotStarted(ENOENT), InstallFailure::kElevation,
       "无法运行 pkexec（No such file or directory），无法取得管理员权限。请以 root 身份运行"
       "“Drivekit --install-rule”。"},
      // The elevated copy reports its failed step through its exit status.
      {"reload failed as root",
       FakeCommandRunner::Exited(ExitStatusFor({InstallFailure::kReloadRules, ""}),
                                 "udevadm 未能重新加载规则（退出码 1）\n"),
       InstallFailure::kReloadRules, "udevadm 未能重新加载规则（退出码 1）"},
      // Its search failures keep their own texts, whatever else it wrote on stderr.
      {"no plotter",
       FakeCommandRunner::Exited(ExitStatusFor({InstallFailure::kNoPlotter, ""}),
                                 "libusb: warning [op_open] something\n"),
       InstallFailure::kNoPlotter, kNoPlotterMessage},
      {"devices not listed",
       FakeCommandRunner::Exited(ExitStatusFor({InstallFailure::kListDevices, ""})),
       InstallFailure::kListDevices, "无法列出 USB 设备，驱动未安装。"},
      // Success without a readable report is no success: the ids would be lost.
      {"no report", FakeCommandRunner::Exited(0), InstallFailure::kReport,
       "驱动安装程序没有报告它找到的绘图仪，绘图仪的 USB 编号未保存。"},
      {"garbled report", FakeCommandRunner::Exited(0, "", "plotter 1234:5678 bus one device 4\n"),
       InstallFailure::kReport, "驱动安装程序没有报告它找到的绘图仪，绘图仪的 USB 编号未保存。"},
      {"silent crash", FakeCommandRunner::Killed(SIGSEGV), InstallFailure::kElevation,
       "驱动安装失败（被信号 11 终止）"},
      {"unknown status", FakeCommandRunner::Exited(99), InstallFailure::kElevation,
       "驱动安装失败（退出码 99）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gives the runner one outcome for the pkexec command. The attached finder is never
    // asked, because the test does not run as root.
    FakeCommandRunner runner({c.pkexec});
    FakePlotterFinder finder = FakePlotterFinder::Attached();
    const InstallResult result = InstallDriver(SetupFor(runner, finder, false));
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.message, c.message);
    // No failure saves config.ini, so the folder under config_ stays absent.
    EXPECT_FALSE(fs::exists(ConfigPath()));
  }
}

// Each install step must survive the exit status of the elevated copy. Its status may not collide
// with pkexec's own dismissed or not-authorised codes, and FailureFromExitStatus must map it back
// to the same failure.
TEST(DriverInstaller, ExitStatusCarriesEveryStepAcrossPkexec) {
  for (const InstallFailure failure :
       {InstallFailure::kNone, InstallFailure::kRuleFolder, InstallFailure::kRuleFile,
        InstallFailure::kReloadRules, InstallFailure::kTriggerDevices, InstallFailure::kNoPlotter,
        InstallFailure::kListDevices}) {
    // ExitStatusFor takes a failure and its message; only the failure goes into the status.
    const int status = ExitStatusFor({failure, ""});
    EXPECT_NE(status, kPkexecDismissed);
    EXPECT_NE(status, kPkexecNotAuthorised);
    EXPECT_EQ(FailureFromExitStatus(status), failure);
  }
}

}  // namespace
}  // namespace jetdesk::drivekit
