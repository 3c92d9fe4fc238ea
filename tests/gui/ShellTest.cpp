// The main window: start-up order, menus, toolbar and status bar, command enabling by the
// active pane, layout, the ways out while a job prints, the progress bar, the single copy,
// one program per work folder.

#include <pwd.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QFontDatabase>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <csignal>

#include "GuiTestSupport.h"
#include "keypad/CKeyboardView.h"
#include "platform/SingleInstance.h"
#include "preview/CMapView.h"
#include "queue/EntryTexts.h"
#include "queueview/CFileView.h"
#include "shell/CMainFrame.h"
#include "shell/MainStatusBar.h"
#include "shell/StopSignals.h"

namespace jetdesk::guitest {
namespace {

// Reads a narrow literal as UTF-8; every expected Chinese text in these tests goes through it
// before it is compared with a widget's text.
QString U(const char* text) {
  return QString::fromUtf8(text);
}

// Maps each action to the command number kept in its data, with 0 for a separator, so a whole menu
// or toolbar can be compared as one vector in order; an action whose data is not an int also
// yields 0 through toInt.
std::vector<int> CommandsOf(const QList<QAction*>& actions) {
  std::vector<int> commands;
  for (const QAction* action : actions)
    commands.push_back(action->isSeparator() ? 0 : action->data().toInt());
  return commands;
}

}  // namespace

// Qt Test class: each private slot is one test, run by QTest::qExec in declaration order, and a
// slot ending in _data supplies the rows for the slot of the same name without the suffix.
class ShellTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Stops the run with a clear message when no font family covers Simplified Chinese, since the
  // status bar test below measures the pixel width of Chinese texts with the installed fonts.
  void aChineseFontIsInstalled() {
    QVERIFY2(!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty(),
             "no font for simplified Chinese: install fonts-wqy-microhei");
  }

  // With PRINTAUTO=1 and three plot files already present, starting the session must show the file
  // dialog modally before the frame becomes visible; the driver records whether the frame was
  // visible, reads the listed paths in order, ticks the middle row and clicks button 1127.
  void startUpAsksAboutPresentFilesBeforeShowingTheWindow() {
    SessionFixture fixture({"PRINTAUTO=1"});
    for (const char* name : {"a.plt", "b.plt", "c.plt"}) fixture.AddPlotFile(name);
    QStringList dialogOrder;
    // Starts true so that the check below fails unless the driver really ran while the frame was
    // still hidden.
    bool windowShownDuringDialog = true;
    ModalDriver driver([&](QWidget* dialog) {
      windowShownDuringDialog = fixture.session->Frame()->isVisible();
      // The dialog, its list and its buttons are located by numeric object names, which must stay
      // as they are for these lookups to work.
      QCOMPARE(dialog->objectName(), U("146"));
      QCOMPARE(dialog->windowTitle(), U("打印目录文件管理"));
      auto* list = dialog->findChild<QTableWidget*>("11221");
      QVERIFY(list != nullptr);
      // Column 1 holds each file's path, the same text later compared with the queue rows' paths.
      for (int row = 0; row < list->rowCount(); ++row) dialogOrder << list->item(row, 1)->text();
      // The middle file is ticked: it is the one to print.
      const QRect middle = list->visualRect(list->model()->index(1, 1));
      // The tick is set by a double-click at the centre of row 1, column 1.
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, middle.center());
      dialog->findChild<QAbstractButton*>("1127")->click();
    });
    QVERIFY(fixture.Start());
    QVERIFY(driver.Acted() && !driver.Failed());
    QVERIFY(!windowShownDuringDialog);
    QVERIFY(fixture.session->Frame()->isVisible());
    QCOMPARE(dialogOrder.size(), 3);

    // The queue puts the unticked files first in dialog order, both held, and the ticked one last
    // as waiting: dialog rows 0, 1, 2 become queue rows 0, 2, 1.
    const std::vector<QueueEntry> rows = fixture.session->Service()->queue.Rows();
    QCOMPARE(rows.size(), size_t{3});
    QCOMPARE(QString::fromStdString(rows[0].path), dialogOrder[0]);
    QCOMPARE(QString::fromStdString(rows[1].path), dialogOrder[2]);
    QCOMPARE(QString::fromStdString(rows[2].path), dialogOrder[1]);
    QVERIFY(rows[0].status == EntryStatus::kHeld);
    QVERIFY(rows[1].status == EntryStatus::kHeld);
    QVERIFY(rows[2].status == EntryStatus::kWaiting);
    QCOMPARE(fixture.session->Frame()->QueueView()->model()->rowCount(), 3);

    // The timed scans start the ticked file, never the held ones.
    fixture.tap->holdPipe = kRasterPipe;
    // Runs up to five scan intervals of timers, stopping as soon as the service reports a job
    // handed over; if no hand-over happens within five scans, the status checks below fail.
    for (int scan = 0; scan < 5 && !fixture.session->Service()->JobHandedOver(); ++scan) {
      fixture.RunTimersAfter(kScanIntervalMs);
    }
    // Queue row 2 is the ticked file, so it is the only one that reached printing.
    QCOMPARE(StatusOfRow(*fixture.session, 2), std::string(kStatusPrintingText));
    QCOMPARE(StatusOfRow(*fixture.session, 0), std::string(kStatusHeldText));
    QCOMPARE(StatusOfRow(*fixture.session, 1), std::string(kStatusHeldText));
  }

  // A named setting becomes the window caption verbatim; an empty USERNAME gives an empty caption,
  // which compares equal to a null QString.
  void captionIsTheUserName_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("caption");
    QTest::newRow("named") << U("USERNAME=杭州样板服饰") << U("杭州样板服饰");
    QTest::newRow("empty") << U("USERNAME=") << QString();
  }
  void captionIsTheUserName() {
    QFETCH(QString, setting);
    QFETCH(QString, caption);
    SessionFixture fixture({setting.toStdString()});
    QVERIFY(fixture.Start());
    QCOMPARE(fixture.session->Frame()->windowTitle(), caption);
  }

  // The test itself holds the machine-wide single-copy lock, then launches the real program on a
  // folder with a plot file; the second copy must print its refusal on stderr, leave the plot file
  // in place and create no paper folder.
  void aSecondCopyIsRefusedAndTouchesNothing() {
    SingleInstance first;
    // If the lock cannot be taken, another copy already runs on this machine and the test would
    // prove nothing.
    QVERIFY2(first.Acquired(), "another Jetdesk runs on this machine");
    SessionFixture fixture({"PRINTAUTO=1"});
    const std::string plot = fixture.AddPlotFile("a.plt");
    const QString paper = QString::fromStdString((fixture.folder / "paper").string());
    QProcess second;
    second.setProcessChannelMode(QProcess::SeparateChannels);
    second.setReadChannel(QProcess::StandardError);
    second.start(JETDESK_PROGRAM,
                 {"--config", QString::fromStdString((fixture.folder / "config.ini").string()),
                  "--virtual-plotter", "--work-dir", QString::fromStdString(fixture.work.string()),
                  "--paper-dir", paper});
    QVERIFY(second.waitForStarted());
    QByteArray said;
    // Reads stderr until a whole line has arrived or 10 s pass with no output; the child is then
    // killed and reaped whatever it said, so it cannot outlive the test.
    while (!said.contains('\n') && second.waitForReadyRead(10000))
      said += second.readAllStandardError();
    second.kill();
    second.waitForFinished();
    QVERIFY2(QString::fromUtf8(said).contains(U("您已经运行了本软件！")), said.constData());
    QVERIFY(std::filesystem::exists(plot));
    QVERIFY(!std::filesystem::exists(paper.toStdString()));
  }

  // The window and serve on one work folder: whichever starts second is refused and names
  // the first, the window through its message box.
  void theWindowAndServeNeverShareAWorkFolder() {
    // The current user's name comes from the password database; both refusal texts are expected to
    // name it.
    const passwd* me = ::getpwuid(::getuid());
    QVERIFY(me != nullptr);
    // Builds the serve command line for one fixture's config, journal and work folder, so both
    // halves of the test aim serve at the folder under test.
    const auto serveArguments = [](const SessionFixture& fixture) {
      return QStringList{
          "--config",   QString::fromStdString((fixture.folder / "config.ini").string()),
          "--journal",  QString::fromStdString((fixture.folder / "journal.sqlite").string()),
          "serve",      "--virtual-plotter",
          "--work-dir", QString::fromStdString(fixture.work.string())};
    };
    {
      // First half: the in-process window holds the work folder, so serve must exit with code 2
      // and exactly one stderr line naming this test process (gui_tests), its pid and the user.
      SessionFixture window;
      QVERIFY(window.Start());
      QProcess serve;
      serve.start(JETDESK_CLI, serveArguments(window));
      QVERIFY(serve.waitForFinished(60000));
      QCOMPARE(serve.exitCode(), 2);
      QCOMPARE(QString::fromUtf8(serve.readAllStandardError()),
               QString("jetdesk-cli: work folder %1 is in use by another program: gui_tests "
                       "(process %2, user %3)\n")
                   .arg(QString::fromStdString(window.work.string()))
                   .arg(QCoreApplication::applicationPid())
                   .arg(me->pw_name));
    }

    // Second half: serve starts first on a fresh fixture; waiting for its "serving " line makes
    // sure it has claimed the folder before any window tries.
    SessionFixture fixture;
    QProcess serve;
    serve.setReadChannel(QProcess::StandardError);
    serve.start(JETDESK_CLI, serveArguments(fixture));
    QByteArray said;
    while (!said.contains("jetdesk-cli: serving ") && serve.waitForReadyRead(60000))
      said += serve.readAllStandardError();
    QVERIFY2(said.contains("jetdesk-cli: serving "), said.constData());
    // The text the window is expected to show, naming serve's pid rather than this process's.
    const QString refusal = U("工作目录 %1 已由其他程序使用：jetdesk-cli（进程 %2，用户 %3）。")
                                .arg(QString::fromStdString(fixture.work.string()))
                                .arg(serve.processId())
                                .arg(me->pw_name);
    // The in-process start fails, marks the session as refused and builds no frame at all.
    QVERIFY(!fixture.Start());
    QVERIFY(fixture.session->Refused());
    QVERIFY2(fixture.session->Frame() == nullptr, "no window is built");

    // The program itself says so, on stderr and in its message box, and ends.
    {
      // This scoped lock only confirms that no other copy holds the machine, so the program
      // launched below gets past the single-copy check and meets the work-folder refusal; the lock
      // is released at the end of the block.
      SingleInstance probe;
      QVERIFY2(probe.Acquired(), "another Jetdesk runs on this machine");
    }
    const std::filesystem::path paper = fixture.folder / "paper";
    QProcess window;
    window.setReadChannel(QProcess::StandardError);
    window.start(JETDESK_PROGRAM,
                 {"--config", QString::fromStdString((fixture.folder / "config.ini").string()),
                  "--virtual-plotter", "--work-dir", QString::fromStdString(fixture.work.string()),
                  "--paper-dir", QString::fromStdString(paper.string())});
    QVERIFY(window.waitForStarted());
    QByteArray windowSaid;
    while (!windowSaid.contains('\n') && window.waitForReadyRead(60000))
      windowSaid += window.readAllStandardError();
    window.kill();
    window.waitForFinished();
    serve.kill();
    serve.waitForFinished();
    // The stderr line is "Jetdesk: " followed by the same refusal text, then a newline.
    QCOMPARE(QString::fromUtf8(windowSaid), "Jetdesk: " + refusal + "\n");
    QVERIFY2(!std::filesystem::exists(paper), "the refused window made nothing");
  }

  // An empty argument list is accepted with defaults; --paper-dir without --virtual-plotter, an
  // unknown option and a stray positional argument are each rejected.
  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("understood");
    QTest::addColumn<bool>("virtualPlotter");
    QTest::addColumn<QString>("workDirectory");
    QTest::newRow("nothing") << QStringList() << true << false << QString();
    QTest::newRow("all") << QStringList({"--config", "c.ini", "--virtual-plotter", "--faults",
                                         "corrupt=1", "--paper-dir", "p", "--work-dir", "w"})
                         << true << true << "w";
    QTest::newRow("papers need the virtual plotter")
        << QStringList({"--paper-dir", "p"}) << false << false << QString();
    QTest::newRow("unknown option") << QStringList({"--plotter"}) << false << false << QString();
    QTest::newRow("stray argument") << QStringList({"a.plt"}) << false << false << QString();
  }
  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, understood);
    QFETCH(bool, virtualPlotter);
    QFETCH(QString, workDirectory);
    StartOptions options;
    QString error;
    // The parser returns false exactly when it fills in an error, and the parsed options are
    // checked only for rows it understood.
    QCOMPARE(ParseStartOptions(arguments, options, error), understood);
    QCOMPARE(error.isEmpty(), understood);
    if (!understood) return;
    QCOMPARE(options.virtualPlotter, virtualPlotter);
    QCOMPARE(QString::fromStdString(options.workDirectory), workDirectory);
  }

  // Checks the top-level menu titles, the command numbers of each menu, of the zoom submenu and of
  // the toolbar in order (0 marks a separator), and a sample of texts, tips and shortcuts.
  void menusAndToolbarCarryTheirCommandsAndTexts() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    QStringList titles;
    for (QAction* menu : frame.menuBar()->actions()) titles << menu->text();
    QCOMPARE(titles,
             QStringList({U("打印管理(&P)"), U("显示管理(&V)"), U("参数管理(&S)"), U("帮助(&H)")}));
    const QList<QAction*> menus = frame.menuBar()->actions();
    QCOMPARE(CommandsOf(menus[0]->menu()->actions()),
             std::vector<int>({57601, 32828, 32840, 0, 57665}));
    // The first item of the second menu is itself a submenu; its own actions are the ones checked
    // next.
    QMenu* zoom = menus[1]->menu()->actions()[0]->menu();
    QCOMPARE(menus[1]->menu()->actions()[0]->text(), U("显示比例(&A)"));
    QCOMPARE(CommandsOf(zoom->actions()), std::vector<int>({32808, 32780, 0, 32778, 32781}));
    QCOMPARE(CommandsOf(menus[2]->menu()->actions()), std::vector<int>({32824, 32784}));
    QCOMPARE(CommandsOf(menus[3]->menu()->actions()), std::vector<int>({57664}));
    QCOMPARE(frame.Action(57665)->text(), U("退出&X)"));
    QCOMPARE(frame.Action(32780)->text(), U("-20%\t Shift  Z"));
    QCOMPARE(frame.Action(32784)->text(), U("厂商设置(&F)"));

    // The toolbar is found by its object name "128".
    auto* toolbar = frame.findChild<QToolBar*>("128");
    QVERIFY(toolbar != nullptr);
    QCOMPARE(CommandsOf(toolbar->actions()),
             std::vector<int>({57601, 32771, 32772, 0, 32824, 32808, 121, 32825, 0, 32785, 32786, 0,
                               32816, 32831, 57664}));
    QCOMPARE(frame.Action(32771)->toolTip(), U("打印"));
    QCOMPARE(frame.Action(32771)->statusTip(), U("打印当前选中的文档"));
    QCOMPARE(frame.Action(57665)->statusTip(), U("退出应用程序；提示保存文档"));
    QCOMPARE(frame.Action(57601)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(frame.Action(121)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Z));
  }

  // The texts array has one entry per pane, so kStatusPaneCount must not exceed its seven entries,
  // or the loop reads past its end.
  void statusBarStartsWithItsTextsAtTheirWidths() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    MainStatusBar& bar = *fixture.session->Frame()->Status();
    const char* texts[] = {"就绪",     "显示打印进度.........................", "000%", "等待联机",
                           "等待发送", "  光栅位置:0000:0000          ",        "暂 停"};
    for (int pane = 0; pane < kStatusPaneCount; ++pane) {
      QLabel* label = bar.Pane(pane);
      QCOMPARE(label->text(), U(texts[pane]));
      // Panes 0 and 2 get no width check here; pane 2 has the fixed width of 60 checked after the
      // loop.
      if (pane == 0 || pane == 2) continue;
      // Each pane is as wide as its first text: no dot or space of it is cut off.
      const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
      // The allowed slack is under 16 px: for a text 200 px wide the pane must be 200 to 215 px
      // wide.
      QVERIFY2(label->width() >= textWidth && label->width() < textWidth + 16,
               qPrintable(QString("pane %1: %2 px for %3 px of text")
                              .arg(pane)
                              .arg(label->width())
                              .arg(textWidth)));
    }
    QCOMPARE(bar.Pane(2)->width(), 60);
    auto* progress = bar.findChild<QProgressBar*>("1234");
    QVERIFY(progress != nullptr);
    // The progress bar's geometry equals the pane's own rect, so it sits at its parent's origin
    // with exactly the pane's size.
    QCOMPARE(progress->geometry(), bar.Pane(kProgressPane)->rect());

    // The status timer shows the status texts.
    fixture.session->Service()->status.Set(StatusSlot::kRunState, "打印");
    fixture.session->Frame()->RefreshStatusPanes();
    QCOMPARE(bar.Pane(6)->text(), U("打印"));
  }

  // Queue commands are enabled only while the queue view is the active pane, zoom commands only
  // while the preview is, and the four commands in everywhere stay enabled in both cases; the
  // queue view starts out active.
  void commandsAreEnabledByTheActivePane() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    const int queueCommands[] = {32771, 32772, 32785, 32786, 32816, 32828, 32824, 32784};
    const int zoomCommands[] = {32808, 121, 32780, 32825, 32778, 32781};
    const int everywhere[] = {57601, 57664, 57665, 32831};
    const auto check = [&](bool queueActive) {
      for (int command : queueCommands) QCOMPARE(frame.Action(command)->isEnabled(), queueActive);
      for (int command : zoomCommands) QCOMPARE(frame.Action(command)->isEnabled(), !queueActive);
      for (int command : everywhere) QVERIFY(frame.Action(command)->isEnabled());
    };
    QCOMPARE(frame.ActivePane(), frame.QueueView());
    check(true);
    // The frame is made the active window first, so the clicks that follow can move focus and with
    // it the active pane.
    QApplication::setActiveWindow(&frame);
    QTest::mouseClick(frame.Preview(), Qt::LeftButton);
    QCOMPARE(frame.ActivePane(), static_cast<QWidget*>(frame.Preview()));
    check(false);
    QTest::mouseClick(frame.QueueView()->viewport(), Qt::LeftButton);
    check(true);
  }

  // Command 32831 toggles the keypad: shown, it takes kKeypadWidth from the queue view; after the
  // frame grows, the upper row keeps kUpperRowHeight and the same width relation holds; hidden
  // again, the queue view regains the upper row's full width.
  void keypadNarrowsTheQueueColumnAndTheUpperRowKeepsItsHeight() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    QVERIFY(!frame.Keypad()->isVisible());
    const int fullWidth = frame.QueueView()->width();
    QCOMPARE(fullWidth, frame.UpperRow()->width());
    frame.Action(32831)->trigger();
    QVERIFY(frame.Keypad()->isVisible());
    QCOMPARE(frame.QueueView()->width(), fullWidth - kKeypadWidth);
    frame.resize(frame.width() + 100, frame.height() + 80);
    QCOMPARE(frame.UpperRow()->height(), kUpperRowHeight);
    QCOMPARE(frame.QueueView()->width(), frame.UpperRow()->width() - kKeypadWidth);
    frame.Action(32831)->trigger();
    QVERIFY(!frame.Keypad()->isVisible());
    QCOMPARE(frame.QueueView()->width(), frame.UpperRow()->width());
  }

  // The first frame of a started job already shows 5 on the progress bar, matching the first row
  // of progressRule.
  void progressShowsFivePercentAtTheFirstFrame() {
    SessionFixture fixture({"PRINTAUTO=1"});
    QVERIFY(fixture.Start());
    QVERIFY(fixture.StartHeldJob("a.plt"));
    CMainFrame& frame = *fixture.session->Frame();
    QVERIFY(SessionFixture::Eventually([&] { return frame.Status()->Progress()->value() == 5; }));
  }

  // The rows fit 5 plus the share of bands done in percent, capped at 100: 60 of 120 gives 55, and
  // 116 of 120 gives about 101, shown as 100; zero bands or nothing printing gives 0.
  void progressRule_data() {
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("position");
    QTest::newRow("first frame") << 0 << 120 << true << 5;
    QTest::newRow("half way") << 60 << 120 << true << 55;
    QTest::newRow("near the end, capped") << 116 << 120 << true << 100;
    QTest::newRow("no bands") << 0 << 0 << true << 0;
    QTest::newRow("nothing prints") << 60 << 120 << false << 0;
  }
  void progressRule() {
    QFETCH(int, cursor);
    QFETCH(int, count);
    QFETCH(bool, busy);
    QFETCH(int, position);
    QCOMPARE(ProgressPosition(cursor, count, busy), position);
  }

  // Four rows: ending by the exit command or by closing the window, answered No or Yes.
  void endingWhilePrintingAsksAndAbortsOnYes_data() {
    QTest::addColumn<bool>("byExit");
    QTest::addColumn<bool>("yes");
    QTest::newRow("exit, no") << true << false;
    QTest::newRow("exit, yes") << true << true;
    QTest::newRow("close, no") << false << false;
    QTest::newRow("close, yes") << false << true;
  }
  // With DELETEFILE=1 and a held job running, either way out asks a warning; No keeps the window
  // and the held job, while Yes hides the window, sets quit, ends the job and leaves a.plt in the
  // work folder.
  void endingWhilePrintingAsksAndAbortsOnYes() {
    QFETCH(bool, byExit);
    QFETCH(bool, yes);
    SessionFixture fixture({"PRINTAUTO=1", "DELETEFILE=1"});
    QVERIFY(fixture.Start());
    QVERIFY(fixture.StartHeldJob("a.plt"));
    CMainFrame& frame = *fixture.session->Frame();
    MessageSeen seen;
    ModalDriver driver(AnswerMessage(seen, yes ? QMessageBox::Yes : QMessageBox::No));
    if (byExit) {
      frame.Action(57665)->trigger();
    } else {
      frame.close();
    }
    QVERIFY(driver.Acted() && !driver.Failed());
    // The question text depends on the route: kExitQuestion for the exit command, kCloseQuestion
    // for a window close.
    QCOMPARE(seen.text, U(byExit ? kExitQuestion : kCloseQuestion));
    QCOMPARE(seen.caption, U("提示信息"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(frame.isVisible(), !yes);
    QueueService& service = *fixture.session->Service();
    if (!yes) {
      QVERIFY(fixture.tap->Holding());
      QVERIFY(!service.run.quit);
      return;
    }
    // The print thread has ended within the bound, and the aborted job's file stays.
    QVERIFY(service.run.quit);
    QVERIFY(!fixture.tap->Holding());
    QVERIFY(!service.JobRunning());
    QVERIFY(std::filesystem::exists(fixture.work / "a.plt"));
  }

  // The driver closes any dialog it meets, so a question would not block the test; Acted staying
  // false shows none was shown.
  void closingWhileNothingPrintsAsksNothing() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    ModalDriver driver([](QWidget* widget) { widget->close(); });
    fixture.session->Frame()->close();
    QVERIFY(!fixture.session->Frame()->isVisible());
    QVERIFY(!driver.Acted());
  }

  // SIGTERM reaches CMainFrame::StopBySignal through StopSignals and ends the program without
  // asking, as a Yes would: window hidden, job no longer held, file kept; the signal arrives
  // asynchronously, hence Eventually.
  void aStopSignalEndsAsAYesWould() {
    SessionFixture fixture({"PRINTAUTO=1", "DELETEFILE=1"});
    QVERIFY(fixture.Start());
    StopSignals stopSignals;
    CMainFrame& frame = *fixture.session->Frame();
    connect(&stopSignals, &StopSignals::stopRequested, &frame, &CMainFrame::StopBySignal);
    QVERIFY(fixture.StartHeldJob("a.plt"));
    std::raise(SIGTERM);
    QVERIFY(SessionFixture::Eventually([&] { return !frame.isVisible(); }));
    QVERIFY(!fixture.tap->Holding());
    QVERIFY(std::filesystem::exists(fixture.work / "a.plt"));
  }

  // Repeated bad checksums make the print thread ask a question; the driver ends the program while
  // that question is open, and the print thread must then stop within zero time and leave a.plt in
  // the work folder.
  void aQuestionOfThePrintThreadEndsWithTheProgram() {
    SessionFixture fixture({"PRINTAUTO=1"});
    fixture.faults = "corrupt=5";  // five bad checksums in a row: the print thread asks
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    QString asked;
    ModalDriver driver([&](QWidget* widget) {
      asked = qobject_cast<QMessageBox*>(widget)->text();
      frame.StopBySignal();  // the program ends while the print thread waits for an answer
    });
    fixture.AddPlotFile("a.plt");
    // While the window is still visible, each poll runs one scan interval so the file is picked
    // up; polling ends once the driver has met the question.
    QVERIFY(SessionFixture::Eventually([&] {
      if (frame.isVisible()) fixture.RunTimersAfter(kScanIntervalMs);
      return driver.Acted();
    }));
    QVERIFY(asked.startsWith(U("通信错误")));
    QVERIFY(!frame.isVisible());
    QueueService& service = *fixture.session->Service();
    QVERIFY(service.printThread.StopWithin(0));
    QVERIFY(std::filesystem::exists(fixture.work / "a.plt"));
  }

  // The about box is read through its "version" label and its button "1", which closes it.
  void aboutBoxShowsTheVersion() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    QString title;
    QString version;
    ModalDriver driver([&](QWidget* dialog) {
      title = dialog->windowTitle();
      version = dialog->findChild<QLabel*>("version")->text();
      QCOMPARE(dialog->findChild<QAbstractButton*>("1")->text(), U("确定"));
      dialog->findChild<QAbstractButton*>("1")->click();
    });
    fixture.session->Frame()->Action(57664)->trigger();
    QVERIFY(driver.Acted() && !driver.Failed());
    QCOMPARE(title, U("关于本软件"));
    QCOMPARE(version, U("高速喷墨打印机驱动版本号 3.0628"));
  }
};

// Factory used by main, which takes ownership of the returned object and runs it.
QObject* NewShellTest() {
  return new ShellTest;
}

}  // namespace jetdesk::guitest

#include "ShellTest.moc"
