// The install action: directly as root, otherwise through pkexec and the elevated copy's
// exit status and message.

#include "DriverInstaller.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "FakeCommandRunner.h"
#include "RuleInstaller.h"
#include "support/TestSupport.h"

namespace jetdesk::drivekit {
namespace {

namespace fs = std::filesystem;
using test::FakeCommandRunner;

constexpr const char* kProgram = "/opt/jet desk/bin/Drivekit";

InstallSetup SetupFor(FakeCommandRunner& runner, const fs::path& root, bool asRoot) {
  InstallSetup setup;
  setup.runner = &runner;
  setup.root = root;
  setup.programPath = kProgram;
  setup.runningAsRoot = asRoot;
  return setup;
}

TEST(DriverInstaller, AsRootInstallsDirectlyWithoutPkexec) {
  const jetdesk::test::TempDir root;
  FakeCommandRunner runner;
  ASSERT_TRUE(InstallDriver(SetupFor(runner, root.path(), true)).Succeeded());
  EXPECT_TRUE(fs::exists(RuleFilePath(root.path())));
  ASSERT_EQ(runner.commands.size(), 2u);
  EXPECT_EQ(runner.commands[0], ReloadRulesCommand());
}

TEST(DriverInstallerPkexec, RunsItselfElevatedWithAnArgumentVector) {
  FakeCommandRunner runner;
  EXPECT_TRUE(InstallDriver(SetupFor(runner, "/", false)).Succeeded());
  const jetdesk::test::TempDir root;
  EXPECT_TRUE(InstallDriver(SetupFor(runner, root.path(), false)).Succeeded());
  const std::vector<std::vector<std::string>> expected = {
      {"pkexec", kProgram, "--install-rule"},
      {"pkexec", kProgram, "--install-rule", "--root", root.path().string()}};
  EXPECT_EQ(runner.commands, expected);
  // The unprivileged side never writes the rule itself.
  EXPECT_FALSE(fs::exists(root.path() / "etc"));
}

TEST(DriverInstallerPkexec, ReportsWhatPkexecOrTheElevatedCopySaid) {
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
      {"silent crash", FakeCommandRunner::Killed(SIGSEGV), InstallFailure::kElevation,
       "驱动安装失败（被信号 11 终止）"},
      {"unknown status", FakeCommandRunner::Exited(99), InstallFailure::kElevation,
       "驱动安装失败（退出码 99）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCommandRunner runner({c.pkexec});
    const InstallResult result = InstallDriver(SetupFor(runner, "/", false));
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_EQ(result.message, c.message);
  }
}

TEST(DriverInstaller, ExitStatusCarriesEveryStepAcrossPkexec) {
  for (const InstallFailure failure :
       {InstallFailure::kNone, InstallFailure::kRuleFolder, InstallFailure::kRuleFile,
        InstallFailure::kReloadRules, InstallFailure::kTriggerDevices}) {
    const int status = ExitStatusFor({failure, ""});
    EXPECT_NE(status, kPkexecDismissed);
    EXPECT_NE(status, kPkexecNotAuthorised);
    EXPECT_EQ(FailureFromExitStatus(status), failure);
  }
}

}  // namespace
}  // namespace jetdesk::drivekit
