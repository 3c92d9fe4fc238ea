// Drivekit's dialog through its real widgets, offscreen, with the commands played by a
// fake runner and the USB bus by a fake finder.

#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "DrivekitDialog.h"
#include "FakeCommandRunner.h"
#include "FakePlotterFinder.h"
#include "ModalDriver.h"
#include "RuleInstaller.h"
#include "config/PlotterUsbIds.h"

namespace jetdesk::drivekit::test {
namespace {

namespace fs = std::filesystem;

// The completion message names the plotter the fake finder or the elevated copy found.
const QString kCompleted =
    QString::fromUtf8("驱动安装完成！\n绘图仪 USB 1234:5678（总线 1，设备 4）");

using guitest::AnswerMessage;
using guitest::MessageSeen;
using guitest::ModalDriver;

}  // namespace

// QTest runs these private slots in declaration order, and pairs
// installShowsCompletionOnlyOnSuccess with its _data slot so the test body runs once per row. The
// test is driven from the custom main below rather than a test macro.
class DrivekitDialogTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Without a Chinese font every label would still "pass" as empty boxes.
    QVERIFY(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty());
    // The process id in the folder name keeps runs of the test apart, and every row installs in
    // its own subfolder below it. cleanupTestCase removes the whole tree at the end.
    root_ = fs::temp_directory_path() / ("drivekit-gui-" + std::to_string(getpid()));
  }
  void cleanupTestCase() { fs::remove_all(root_); }

  void installShowsCompletionOnlyOnSuccess_data() {
    QTest::addColumn<bool>("asRoot");
    QTest::addColumn<bool>("attached");       // whether a plotter answers this process
    // With -1 the loop below still gives the runner one command, and that command succeeds.
    QTest::addColumn<int>("failingCommand");  // 0-based; -1 when every command succeeds
    QTest::addColumn<int>("exitCode");        // of the failing command
    QTest::addColumn<QString>("report");      // what the first command prints on stdout
    QTest::addColumn<QString>("message");
    const QString noPlotter =
        QString::fromUtf8("未找到绘图仪：请用 USB 线接好绘图仪并打开电源，然后再安装驱动。");
    // The no-plotter status goes back through the exit-status mapping, so a pkexec run ending with
    // it must show the same text as a search that fails as root.
    const int noPlotterStatus = ExitStatusFor({InstallFailure::kNoPlotter, ""});
    QTest::newRow("as root, plotter attached") << true << true << -1 << 0 << "" << kCompleted;
    // Through pkexec the finder sees nothing, because only the elevated copy searches. The
    // plotter's ids reach the dialog only through the report line on stdout.
    QTest::newRow("through pkexec, plotter reported")
        << false << false << -1 << 0 << "plotter 1234:5678 bus 1 device 4\n"
        << kCompleted;
    QTest::newRow("as root, no plotter") << true << false << -1 << 0 << "" << noPlotter;
    QTest::newRow("through pkexec, no plotter")
        << false << false << 0 << noPlotterStatus << "" << noPlotter;
    QTest::newRow("through pkexec, no report")
        << false << false << -1 << 0 << ""
        << QString::fromUtf8("驱动安装程序没有报告它找到的绘图仪，绘图仪的 USB 编号未保存。");
    // As root the first command is the udevadm reload, so an exit code of 1 there is reported with
    // that code.
    QTest::newRow("reload fails") << true << true << 0 << 1 << ""
                                  << QString::fromUtf8("udevadm 未能重新加载规则（退出码 1）");
    QTest::newRow("password dismissed") << false << false << 0 << kPkexecDismissed << ""
                                        << QString::fromUtf8("已取消管理员授权，驱动未安装。");
  }

  void installShowsCompletionOnlyOnSuccess() {
    QFETCH(bool, asRoot);
    QFETCH(bool, attached);
    QFETCH(int, failingCommand);
    QFETCH(int, exitCode);
    QFETCH(QString, report);
    QFETCH(QString, message);
    std::vector<CommandOutcome> outcomes;
    // The loop builds one outcome for each command up to the failing one. For -1, max(-1, 0) is 0,
    // which gives a single outcome with status 0. For 0, the single outcome carries exitCode. Only
    // command 0 prints the report on stdout; the empty second argument is its stderr.
    for (int command = 0; command <= std::max(failingCommand, 0); ++command) {
      outcomes.push_back(FakeCommandRunner::Exited(command == failingCommand ? exitCode : 0, "",
                                                   command == 0 ? report.toStdString() : ""));
    }
    FakeCommandRunner runner(outcomes);
    FakePlotterFinder finder =
        attached ? FakePlotterFinder::Attached() : FakePlotterFinder::NoneAttached();
    InstallSetup setup;
    setup.runner = &runner;
    setup.finder = &finder;
    // The data tag names the root, so no row finds another row's rule file or config.ini.
    setup.root = root_ / QTest::currentDataTag();
    setup.programPath = "/usr/bin/Drivekit";
    setup.configPath = setup.root / "home" / "config.ini";
    setup.runningAsRoot = asRoot;
    DrivekitDialog dialog(setup);
    dialog.show();

    // The dialog's widgets are looked up by object names made of numbers: "1000" for install,
    // "101" for the About action, "1" for the About box's button.
    auto* install = dialog.findChild<QPushButton*>("1000");
    QVERIFY(install != nullptr);
    QCOMPARE(install->text(), QString::fromUtf8("安装驱动"));
    MessageSeen seen;
    // The driver must exist before the click, because the click opens a modal message box and
    // blocks until the driver answers it. AnswerMessage records the box's text, buttons and icon
    // into seen.
    ModalDriver driver(AnswerMessage(seen));
    QTest::mouseClick(install, Qt::LeftButton);
    QVERIFY(driver.Acted());
    QVERIFY(!driver.Failed());
    QCOMPARE(seen.text, message);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    const bool completed = message == kCompleted;
    QCOMPARE(seen.icon, completed ? QMessageBox::Information : QMessageBox::Warning);
    // As root the dialog installs itself, when there is a plotter to install for; otherwise
    // only the elevated copy writes the rule.
    QCOMPARE(fs::exists(RuleFilePath(setup.root)), asRoot && attached);
    // The ids are saved only on the full-success path; every other row leaves config.ini without
    // them.
    QCOMPARE(LoadPlotterUsbIds(setup.configPath).has_value(), completed);
  }

  void aboutOpensFromButtonAndContextMenu() {
    FakeCommandRunner runner;
    InstallSetup setup;
    setup.runner = &runner;
    DrivekitDialog dialog(setup);
    dialog.show();
    auto* about = dialog.findChild<QAction*>("101");
    QVERIFY(about != nullptr);
    // The ActionsContextMenu policy shows the dialog's own actions on right-click, so having the
    // action in actions() puts About in the context menu.
    QVERIFY(dialog.actions().contains(about));
    QCOMPARE(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* aboutButton = dialog.findChild<QToolButton*>("about");
    QVERIFY(aboutButton != nullptr);

    QString title;
    // The About box is closed through its button named "1". Its title is kept for the check below.
    ModalDriver driver([&title](QWidget* widget) {
      title = widget->windowTitle();
      if (auto* ok = widget->findChild<QPushButton*>("1")) ok->click();
    });
    QTest::mouseClick(aboutButton, Qt::LeftButton);
    QVERIFY(driver.Acted());
    QVERIFY(!driver.Failed());
    QCOMPARE(title, QString::fromUtf8("关于 Drivekit"));
    // Opening About must not run any command.
    QVERIFY(runner.commands.empty());
  }

 private:
  fs::path root_;  // temporary roots of the installs, one folder per row
};

}  // namespace jetdesk::drivekit::test

namespace fs = std::filesystem;

// A hand-written main is needed because the environment has to be set before QApplication exists.
// That means the offscreen platform, a UTF-8 locale for the Chinese texts, and a private runtime
// folder.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  const fs::path runtime =
      fs::temp_directory_path() / ("drivekit-gui-runtime-" + std::to_string(getpid()));
  fs::create_directories(runtime);
  // Qt expects its runtime folder to be accessible to the owner only.
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Non-native dialogs are ordinary Qt widgets that ModalDriver can find and click.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  int failed = 0;
  {
    // The application lives in this block, so it is destroyed before its runtime folder is
    // removed.
    QApplication application(argc, argv);
    jetdesk::drivekit::test::DrivekitDialogTest test;
    failed = QTest::qExec(&test, argc, argv);
  }
  // The error_code overload stops a failed cleanup from throwing and hiding the test result.
  std::error_code ignored;
  fs::remove_all(runtime, ignored);
  // qExec returns the number of failed tests; this collapses it to a 0 or 1 exit status.
  return failed == 0 ? 0 : 1;
}

#include "DrivekitDialogTest.moc"
