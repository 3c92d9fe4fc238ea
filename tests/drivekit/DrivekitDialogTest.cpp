// Drivekit's dialog through its real widgets, offscreen, with the commands played by a
// fake runner.

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "DrivekitDialog.h"
#include "FakeCommandRunner.h"
#include "ModalDriver.h"
#include "RuleInstaller.h"

namespace jetdesk::drivekit::test {
namespace {

namespace fs = std::filesystem;

const QString kCompleted = QString::fromUtf8("驱动安装完成！");

using guitest::AnswerMessage;
using guitest::MessageSeen;
using guitest::ModalDriver;

}  // namespace

class DrivekitDialogTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Without a Chinese font every label would still "pass" as empty boxes.
    QVERIFY(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
    root_ = fs::temp_directory_path() / ("drivekit-gui-" + std::to_string(getpid()));
  }
  void cleanupTestCase() { fs::remove_all(root_); }

  void installShowsCompletionOnlyOnSuccess_data() {
    QTest::addColumn<bool>("asRoot");
    QTest::addColumn<int>("failingCommand");  // 0-based; -1 when every command succeeds
    QTest::addColumn<int>("exitCode");        // of the failing command
    QTest::addColumn<QString>("message");
    QTest::newRow("as root, all succeed") << true << -1 << 0 << kCompleted;
    QTest::newRow("through pkexec, all succeed") << false << -1 << 0 << kCompleted;
    QTest::newRow("reload fails") << true << 0 << 1
                                  << QString::fromUtf8("udevadm 未能重新加载规则（退出码 1）");
    QTest::newRow("password dismissed")
        << false << 0 << kPkexecDismissed << QString::fromUtf8("已取消管理员授权，驱动未安装。");
  }

  void installShowsCompletionOnlyOnSuccess() {
    QFETCH(bool, asRoot);
    QFETCH(int, failingCommand);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    std::vector<CommandOutcome> outcomes;
    for (int command = 0; command <= failingCommand; ++command) {
      outcomes.push_back(FakeCommandRunner::Exited(command == failingCommand ? exitCode : 0));
    }
    FakeCommandRunner runner(outcomes);
    InstallSetup setup;
    setup.runner = &runner;
    setup.root = root_ / QTest::currentDataTag();
    setup.programPath = "/usr/bin/Drivekit";
    setup.runningAsRoot = asRoot;
    DrivekitDialog dialog(setup);
    dialog.show();

    auto* install = dialog.findChild<QPushButton*>("1000");
    QVERIFY(install != nullptr);
    QCOMPARE(install->text(), QString::fromUtf8("安装驱动"));
    MessageSeen seen;
    ModalDriver driver(AnswerMessage(seen));
    QTest::mouseClick(install, Qt::LeftButton);
    QVERIFY(driver.Acted());
    QVERIFY(!driver.Failed());
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // As root the dialog installs itself; otherwise only the elevated copy writes the rule.
    QCOMPARE(fs::exists(RuleFilePath(setup.root)), asRoot);
  }

  void aboutOpensFromButtonAndContextMenu() {
    FakeCommandRunner runner;
    InstallSetup setup;
    setup.runner = &runner;
    DrivekitDialog dialog(setup);
    dialog.show();
    auto* about = dialog.findChild<QAction*>("101");
    QVERIFY(about != nullptr);
    QVERIFY(dialog.actions().contains(about));
    QCOMPARE(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* aboutButton = dialog.findChild<QToolButton*>("about");
    QVERIFY(aboutButton != nullptr);

    QString title;
    ModalDriver driver([&title](QWidget* widget) {
      title = widget->windowTitle();
      if (auto* ok = widget->findChild<QPushButton*>("1")) ok->click();
    });
    QTest::mouseClick(aboutButton, Qt::LeftButton);
    QVERIFY(driver.Acted());
    QVERIFY(!driver.Failed());
    QCOMPARE(title, QString::fromUtf8("关于 Drivekit"));
    QVERIFY(runner.commands.empty());
  }

 private:
  fs::path root_;  // temporary roots of the installs, one folder per row
};

}  // namespace jetdesk::drivekit::test

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  const fs::path runtime =
      fs::temp_directory_path() / ("drivekit-gui-runtime-" + std::to_string(getpid()));
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  int failed = 0;
  {
    QApplication application(argc, argv);
    jetdesk::drivekit::test::DrivekitDialogTest test;
    failed = QTest::qExec(&test, argc, argv);
  }
  std::error_code ignored;
  fs::remove_all(runtime, ignored);
  return failed == 0 ? 0 : 1;
}

#include "DrivekitDialogTest.moc"
