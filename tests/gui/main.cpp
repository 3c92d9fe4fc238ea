// Runs the window tests offscreen, with a private runtime folder and without native
// dialogs, each test class in turn.

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace jetdesk::guitest {
QObject* NewShellTest();
QObject* NewQueueViewTest();
QObject* NewKeypadTest();
QObject* NewPreviewTest();
QObject* NewSettingsDialogTest();
QObject* NewHistoryTest();
QObject* NewWebPageTest();
}  // namespace jetdesk::guitest

// Qt reads the platform plugin and locale settings when QApplication is constructed, so the
// environment is set first.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // A runtime folder per process id keeps parallel runs apart; Qt expects it to be owner-only
  // (0700).
  const std::filesystem::path runtime =
      std::filesystem::temp_directory_path() / ("jetdesk-gui-runtime-" + std::to_string(getpid()));
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QApplication application(argc, argv);
  int failed = 0;
  // Each test class runs in turn; qExec returns that class's failure count, and any failure makes
  // the exit code 1.
  for (auto make : {jetdesk::guitest::NewShellTest, jetdesk::guitest::NewQueueViewTest,
                    jetdesk::guitest::NewKeypadTest, jetdesk::guitest::NewPreviewTest,
                    jetdesk::guitest::NewSettingsDialogTest, jetdesk::guitest::NewHistoryTest,
                    jetdesk::guitest::NewWebPageTest}) {
    std::unique_ptr<QObject> test(make());
    failed += QTest::qExec(test.get(), argc, argv);
  }
  // Cleanup errors are ignored so they cannot change the exit code.
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return failed == 0 ? 0 : 1;
}
