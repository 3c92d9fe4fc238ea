// "打印记录" and the queue's tool tips: the journal's jobs listed and filtered, a job printed
// again, the cost estimate worked out off the UI thread, the printed-before notice, and a
// job's end told to the desktop and to the open history.

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "GuiTestSupport.h"
#include "historyview/HistoryDialog.h"
#include "journal/JournalPath.h"
#include "journal/JournalTexts.h"
#include "journal/Sha256.h"
#include "queue/EntryTexts.h"
#include "queue/QueueCommands.h"
#include "queueview/CFileView.h"
#include "queueview/CostTips.h"
#include "shell/CMainFrame.h"
#include "shell/ShellCommands.h"

namespace jetdesk::guitest {
namespace {

// Wraps a UTF-8 literal as a QString, so the Chinese texts the tests expect compare equal to the
// texts the widgets show.
QString U(const char* text) {
  return QString::fromUtf8(text);
}

// A job of the file at `path` (which need not exist) that started at `startedMs` and ended
// a minute later as `result`.
void RecordJob(JobJournal& journal, const std::filesystem::path& path, int64_t startedMs,
               JobResult result) {
  JobStart job;
  job.filePath = path.string();
  // A file that can't be hashed, such as one that does not exist, still gets a hash of the usual
  // 64 characters, filled with '0'.
  job.contentHash = Sha256HexOfFile(path).value_or(std::string(64, '0'));
  job.startedMs = startedMs;
  job.bandsTotal = 10;
  job.paperM = 1.5;
  const int64_t id = journal.BeginJob(job);
  // On failure, QVERIFY records the failure and returns from this helper only, so the calling test
  // goes on.
  QVERIFY(id != 0);
  JobProgress progress;
  // A completed job accepts all 10 bands and any other result accepts 4, which the history shows
  // as "10/10" or "4/10".
  progress.bandsAccepted = result == JobResult::kCompleted ? 10 : 4;
  // The end time is the start plus 60,000 ms, which is one minute.
  QVERIFY(journal.FinishJob(id, result, "", startedMs + 60'000, progress));
}

// Triggers the history command as the menu would, then hands back the dialog that the frame holds.
HistoryDialog& OpenHistory(CMainFrame& frame) {
  frame.Action(kCommandHistory)->trigger();
  return *frame.History();
}

QStringList ColumnOf(HistoryDialog& dialog, int column) {
  QStringList texts;
  // Walks the model's current rows, so the list already reflects any filter set in the dialog.
  for (int row = 0; row < dialog.Model().rowCount(); ++row) {
    texts << dialog.Model().index(row, column).data().toString();
  }
  return texts;
}

// The tool tip of cell (row, column) of the queue.
QString QueueTip(CFileView& view, int row, int column) {
  // Reads the cell's tool tip through the model, the same way a view asks for it.
  return view.model()->index(row, column).data(Qt::ToolTipRole).toString();
}

}  // namespace

class HistoryTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void journalIsChosenOnTheCommandLine() {
    StartOptions options;
    QString error;
    // With no arguments, the journal falls back to the default path; "--journal" then replaces
    // that path with the one given.
    QVERIFY(ParseStartOptions({}, options, error));
    QCOMPARE(options.journalPath, DefaultJournalPath());
    QVERIFY(ParseStartOptions({"--journal", "/tmp/j.sqlite"}, options, error));
    QCOMPARE(options.journalPath, std::filesystem::path("/tmp/j.sqlite"));
  }

  void historyListsTheJournalNewestFirstAndFilters() {
    SessionFixture fixture;
    fixture.journal = fixture.folder / "journal.sqlite";
    {
      JobJournal journal = JobJournal::Open(fixture.journal, 0);
      // A day is 86,400,000 ms, so the three jobs started 3, 2 and 1 days ago, and newest first
      // gives roof, door-b, door-a.
      const int64_t day = 86'400'000;
      const int64_t now = EpochMsNow();
      RecordJob(journal, "/m/door-a.plt", now - 3 * day, JobResult::kCompleted);
      RecordJob(journal, "/m/door-b.plt", now - 2 * day, JobResult::kLinkLost);
      RecordJob(journal, "/m/roof.plt", now - day, JobResult::kCancelled);
    }
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    // The history command must sit in the first menu of the menu bar, and its action carries its
    // own command id as data.
    QMenu* print = frame.menuBar()->actions()[0]->menu();
    QVERIFY(print->actions().contains(frame.Action(kCommandHistory)));
    QCOMPARE(frame.Action(kCommandHistory)->data().toInt(), kCommandHistory);
    HistoryDialog& dialog = OpenHistory(frame);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.windowTitle(), U("打印记录"));
    QCOMPARE(ColumnOf(dialog, kHistoryFileColumn),
             QStringList({"/m/roof.plt", "/m/door-b.plt", "/m/door-a.plt"}));
    QCOMPARE(ColumnOf(dialog, kHistoryResultColumn),
             QStringList({U("已取消"), U("连接断开"), U("完成")}));
    QCOMPARE(ColumnOf(dialog, 4), QStringList({"4/10", "4/10", "10/10"}));

    // "DOOR" in capitals still keeps both door files, so the name filter ignores case.
    dialog.findChild<QLineEdit*>(kHistoryNameBoxId)->setText("DOOR");
    QCOMPARE(ColumnOf(dialog, kHistoryFileColumn), QStringList({"/m/door-b.plt", "/m/door-a.plt"}));
    dialog.findChild<QCheckBox*>(kHistorySinceCheckId)->setChecked(true);
    auto* since = dialog.findChild<QDateEdit*>(kHistorySinceDateId);
    // Since two days ago keeps door-b, started exactly two days back, and drops door-a, started
    // three days back.
    since->setDate(QDate::currentDate().addDays(-2));
    QCOMPARE(ColumnOf(dialog, kHistoryFileColumn), QStringList({"/m/door-b.plt"}));
    // A date after today leaves no rows, and with nothing to select, reprint stays disabled.
    since->setDate(QDate::currentDate().addDays(1));
    QCOMPARE(dialog.Model().rowCount(), 0);
    QVERIFY(!dialog.findChild<QPushButton*>(kHistoryReprintId)->isEnabled());
    dialog.findChild<QPushButton*>(kHistoryCloseId)->click();
    QVERIFY(!dialog.isVisible());
  }

  void reprintPutsTheJobsFileBackIntoTheWorkDirectory() {
    SessionFixture fixture;
    fixture.journal = fixture.folder / "journal.sqlite";
    const std::filesystem::path outside = fixture.folder / "outside.plt";
    // Only outside.plt is written to disk; gone.plt is recorded in the journal but never created.
    std::ofstream(outside) << "IN;PU0,0;PD400,0;PU;";
    {
      JobJournal journal = JobJournal::Open(fixture.journal, 0);
      RecordJob(journal, outside, EpochMsNow() - 60'000, JobResult::kCompleted);
      // gone.plt is recorded one minute after outside.plt, so it is row 0 in the newest-first list
      // and outside.plt is row 1.
      RecordJob(journal, fixture.folder / "gone.plt", EpochMsNow(), JobResult::kCompleted);
    }
    QVERIFY(fixture.Start());
    HistoryDialog& dialog = OpenHistory(*fixture.session->Frame());
    auto* table = dialog.findChild<QTableView*>(kHistoryTableId);
    auto* reprint = dialog.findChild<QPushButton*>(kHistoryReprintId);
    auto* message = dialog.findChild<QLabel*>(kHistoryMessageId);

    table->selectRow(0);  // gone.plt
    reprint->click();
    QVERIFY(
        SessionFixture::Eventually([&] { return message->text().contains(U("无法重新打印")); }));

    table->selectRow(1);
    QVERIFY(reprint->isEnabled());
    reprint->click();
    QVERIFY(!reprint->isEnabled());  // until the work is done
    QVERIFY(
        SessionFixture::Eventually([&] { return message->text().contains(U("放入工作目录")); }));
    QVERIFY(std::filesystem::exists(fixture.work / "outside.plt"));
    // The copy in the work directory must have the same content as the source, compared by
    // SHA-256.
    QCOMPARE(Sha256HexOfFile(fixture.work / "outside.plt"), Sha256HexOfFile(outside));
    QVERIFY(reprint->isEnabled());
  }

  // A printing entry's job holds the drawing already: no estimate loads a second copy
  // beside it; once the entry waits again it is asked for.
  void noEstimateIsAskedForWhileTheEntryPrints() {
    SessionFixture fixture;
    std::atomic<int> asked{0};
    CostTips tips([] { return PrintConfig{}; },
                  [&asked](const CostRequest&) {
                    ++asked;
                    return std::string("纸长 1 米");
                  });
    QueueEntry entry = QueueEntry::New(EntryStatus::kPrinting, fixture.AddPlotFile("a.plt"));
    // Giving the entry a measured size makes it eligible for an estimate; while the entry prints,
    // its tip is still empty.
    entry.size = MeasuredSize{0.01, 0.01};
    QCOMPARE(tips.TipFor(entry), QString());
    entry.status = EntryStatus::kWaiting;
    // The first tip of a waiting entry is the pending text; the estimate itself arrives
    // afterwards.
    QCOMPARE(tips.TipFor(entry), U(kCostPending));
    QVERIFY(SessionFixture::Eventually([&] { return tips.TipFor(entry) == U("纸长 1 米"); }));
    QCOMPARE(asked.load(), 1);
  }

  void sizeTipIsTheCostWorkedOutOffTheUiThread() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CFileView& view = *fixture.session->Frame()->QueueView();
    // The estimator runs on another thread, so the recorded threads and start positions are
    // guarded by this mutex.
    std::mutex mutex;
    std::vector<std::thread::id> threads;  // where each estimate ran
    std::vector<float> starts;             // the start position each was asked for
    view.ShowCosts([&](const CostRequest& request) {
      std::lock_guard lock(mutex);
      threads.push_back(std::this_thread::get_id());
      starts.push_back(request.startCm);
      // Each answer names how many estimates have run so far: the first gives "纸长 1 米", the second
      // "纸长 2 米". This shows whether an estimate was asked for again.
      return "纸长 " + std::to_string(threads.size()) + " 米";
    });
    const auto estimates = [&] {
      std::lock_guard lock(mutex);
      return threads.size();
    };
    const std::string path = fixture.AddPlotFile("a.plt");
    // The first scan lists the file; it has not been measured yet, so its tip says so.
    fixture.RunTimersAfter(kFirstScanAfterMs);
    QCOMPARE(QueueTip(view, 0, kQueueSizeColumn),
             QString::fromStdString(std::string(kNotMeasured)));
    view.SelectRow(0);
    view.Execute(kCommandDrawingView);  // measures it
    QVERIFY(SessionFixture::Eventually(
        [&] { return QueueTip(view, 0, kQueueSizeColumn) == U("纸长 1 米"); }));
    QCOMPARE(estimates(), size_t{1});
    // The estimate must not have run on the test's own thread.
    QVERIFY(threads[0] != std::this_thread::get_id());
    QCOMPARE(QueueTip(view, 0, kQueueSizeColumn), U("纸长 1 米"));  // kept, not asked again
    QCOMPARE(estimates(), size_t{1});

    // Appending changes the file, so its tip goes back to pending and a second estimate answers
    // "纸长 2 米".
    std::ofstream(path, std::ios::app) << "PU0,0;";  // another version of the file
    QCOMPARE(QueueTip(view, 0, kQueueSizeColumn), U(kCostPending));
    QVERIFY(SessionFixture::Eventually(
        [&] { return QueueTip(view, 0, kQueueSizeColumn) == U("纸长 2 米"); }));
  }

  void fileTipTellsWhenTheContentPrintedBefore() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CFileView& view = *fixture.session->Frame()->QueueView();
    const std::string path = fixture.AddPlotFile("a.plt");
    fixture.RunTimersAfter(kFirstScanAfterMs);
    // A file with no earlier print has its own path as its tip.
    QCOMPARE(QueueTip(view, 0, kQueueFileColumn), QString::fromStdString(path));
    const int64_t printedMs = 1714572180000;  // 2024-05-01 14:03 UTC
    QVERIFY(fixture.session->Service()->queue.MarkPrintedBefore(path, printedMs, false));
    QCOMPARE(QueueTip(view, 0, kQueueFileColumn),
             QString::fromStdString(PrintedBeforeNotice(printedMs)));
  }

  void aJobsEndIsToldToTheDesktopAndTheOpenHistory() {
    SessionFixture fixture({"PRINTAUTO=1"});
    fixture.journal = fixture.folder / "journal.sqlite";
    std::mutex mutex;
    std::vector<DesktopNotification> told;
    std::vector<std::thread::id> threads;
    // Records each notification and the thread that sent it; returning true reports the send as
    // done.
    fixture.notify = [&](const DesktopNotification& notification, std::string&) {
      std::lock_guard lock(mutex);
      told.push_back(notification);
      threads.push_back(std::this_thread::get_id());
      return true;
    };
    QVERIFY(fixture.Start());
    HistoryDialog& dialog = OpenHistory(*fixture.session->Frame());
    QCOMPARE(dialog.Model().rowCount(), 0);
    fixture.AddPlotFile("a.plt");
    // The file is listed, looked up in the journal (on the service's hasher), then printed.
    QVERIFY(SessionFixture::Eventually([&] {
      // Each poll moves virtual time on by one scan interval, so the scan, the journal lookup and
      // the automatic print can each move forward.
      fixture.RunTimersAfter(kScanIntervalMs);
      std::lock_guard lock(mutex);
      return !told.empty();
    }));
    {
      std::lock_guard lock(mutex);
      QCOMPARE(told.size(), size_t{1});
      QCOMPARE(QString::fromStdString(told[0].summary), U("打印完成"));
      QVERIFY(QString::fromStdString(told[0].body).contains("a.plt"));
      QVERIFY(!told[0].error);
      // The notification is sent from a thread other than the test's own.
      QVERIFY(threads[0] != std::this_thread::get_id());
    }
    // The dialog stays open and picks up the finished job without being reopened.
    QVERIFY(SessionFixture::Eventually([&] { return dialog.Model().rowCount() == 1; }));
    QCOMPARE(ColumnOf(dialog, kHistoryResultColumn), QStringList({U("完成")}));
  }
};

// Hands a new instance of the history tests to the caller.
QObject* NewHistoryTest() {
  return new HistoryTest;
}

}  // namespace jetdesk::guitest

#include "HistoryTest.moc"
