// Drivekit: finds the attached plotter and installs the udev rule for its ids, from its
// dialog or, with --install-rule, without a window (this is how pkexec runs it with
// administrator rights; it then prints the plotter it set up on stdout for the dialog).

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "DrivekitDialog.h"
#include "DriverInstaller.h"
#include "WirebridgePlotterFinder.h"
#include "platform/ProgramPaths.h"

namespace {

using jetdesk::drivekit::kInstallRuleArgument;
using jetdesk::drivekit::kRootArgument;

constexpr const char* kScreenshotArgument = "--screenshot";
constexpr int kUsageError = 64;  // exit status for a wrong command line (EX_USAGE)

struct Options {
  bool installRule = false;          // install without a window
  std::filesystem::path root = "/";  // the folder the rule is installed below
  std::string screenshot;            // save a picture of the dialog here and quit
  std::string error;                 // what is wrong with the command line; empty if nothing
};

// Reads Drivekit's own arguments. Others are left to Qt, except without a window, where an
// argument nobody knows is an error rather than something to guess at.
Options ReadOptions(int argc, char** argv) {
  Options options;
  bool unknown = false;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], kInstallRuleArgument) == 0) {
      options.installRule = true;
    } else if (std::strcmp(argv[i], kRootArgument) == 0 && hasValue) {
      options.root = argv[++i];
    } else if (std::strcmp(argv[i], kScreenshotArgument) == 0 && hasValue) {
      options.screenshot = argv[++i];
    } else if (std::strcmp(argv[i], kRootArgument) == 0 ||
               std::strcmp(argv[i], kScreenshotArgument) == 0) {
      options.error = std::string(argv[i]) + " needs a value";
    } else {
      unknown = true;
    }
  }
  if (options.installRule && unknown && options.error.empty()) {
    options.error = "usage: Drivekit --install-rule [--root DIR]";
  }
  return options;
}

// Finds the plotter and installs its rule with this process's rights. For the parent, the
// plotter set up goes to stdout, a failure's message to stderr.
int InstallWithoutWindow(const std::filesystem::path& root) {
  jetdesk::drivekit::SpawnCommandRunner runner;
  jetdesk::drivekit::WirebridgePlotterFinder finder;
  const jetdesk::drivekit::InstallResult result =
      jetdesk::drivekit::InstallRuleForAttachedPlotter(root, finder, runner);
  if (result.Succeeded()) {
    std::printf("%s\n", jetdesk::drivekit::PlotterReportLine(*result.plotter).c_str());
  } else {
    std::fprintf(stderr, "%s\n", result.message.c_str());
  }
  return jetdesk::drivekit::ExitStatusFor(result);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "%s\n", options.error.c_str());
    return kUsageError;
  }
  if (options.installRule) return InstallWithoutWindow(options.root);

  QApplication application(argc, argv);
  jetdesk::drivekit::SpawnCommandRunner runner;
  jetdesk::drivekit::WirebridgePlotterFinder finder;
  jetdesk::drivekit::InstallSetup setup;
  setup.runner = &runner;
  setup.finder = &finder;
  setup.root = options.root;
  setup.programPath = QCoreApplication::applicationFilePath().toStdString();
  setup.configPath = jetdesk::DefaultConfigPath();
  setup.runningAsRoot = geteuid() == 0;
  jetdesk::drivekit::DrivekitDialog dialog(setup);
  dialog.show();
  if (!options.screenshot.empty()) {
    QApplication::processEvents();
    return dialog.grab().save(QString::fromStdString(options.screenshot)) ? 0 : 1;
  }
  return application.exec();
}
