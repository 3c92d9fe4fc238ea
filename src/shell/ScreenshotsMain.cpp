// jetdesk-screenshots: pictures of the window for the README, taken by the window itself.
// It starts Jetdesk on the virtual plotter over a work directory holding plot files
// (PRINTAUTO 1), saves the start-up file manager, ticks every file, shows the keypad and
// saves the window once a job is well under way (the print preview follows the band
// being printed), then the same job's output preview (the frame sent last), then the two
// settings dialogs as they open with no job printing, then "打印记录" over a journal that
// holds a few earlier jobs besides this one, then closes as Exit would.
//
//   jetdesk-screenshots --config PATH --work-dir DIR --journal PATH --out DIR

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "configview/CConfigDlg.h"
#include "configview/CConfigDlgEasy.h"
#include "configview/SettingsKeeper.h"
#include "historyview/HistoryDialog.h"
#include "journal/JobJournal.h"
#include "journal/Sha256.h"
#include "queue/QueueCommands.h"
#include "queueview/CFileView.h"
#include "shell/CMainFrame.h"
#include "shell/JetdeskSession.h"
#include "shell/MainStatusBar.h"
#include "shell/ShellCommands.h"

namespace {

// How often the window is looked at, and for how long at most, real ms.
constexpr int kLookEveryMs = 200;
constexpr int kGiveUpAfterLooks = 600;
// The job's progress at which the window is pictured, %.
constexpr int kPictureAtPercent = 20;
// Time for the status timer to fill the panes before the picture, real ms.
constexpr int kSettleMs = 2500;

bool Save(QWidget* widget, const QString& path) {
  const bool saved = widget->grab().save(path);
  std::fprintf(stderr, "jetdesk-screenshots: %s %s\n", saved ? "saved" : "could not save",
               path.toLocal8Bit().constData());
  return saved;
}

// Pictures of both settings dialogs, shown on their own for a moment.
bool SaveSettingsDialogs(jetdesk::JetdeskSession& session, const QString& folder) {
  jetdesk::SettingsKeeper keeper(*session.Service(), session.Document()->configPath,
                                 session.Prompt());
  jetdesk::CConfigDlg settings(keeper, false);
  settings.show();
  jetdesk::CConfigDlgEasy quick(keeper, false);
  quick.show();
  QApplication::processEvents();
  const bool saved = Save(&settings, folder + "/settings-dialog.png") &&
                     Save(&quick, folder + "/quick-settings-dialog.png");
  settings.hide();
  quick.hide();
  return saved;
}

// Earlier jobs of the plot files in `workDir`, for the history to show: one of each way a
// job ends, over the last days.
void RecordEarlierJobs(const std::filesystem::path& journalPath, const std::string& workDir) {
  struct Earlier {
    int daysAgo;                // when it started, days before now
    jetdesk::JobResult result;  // how it ended
    const char* reason;         // why, in words
    int32_t bandsAccepted;      // out of kBands
  };
  constexpr int32_t kBands = 24;
  constexpr int64_t kMsPerDay = 86'400'000;
  constexpr int64_t kJobMs = 25 * 60'000;
  const Earlier earlier[] = {
      {6, jetdesk::JobResult::kCompleted, "", kBands},
      {4, jetdesk::JobResult::kLinkLost, "绘图仪没有回答", 9},
      {3, jetdesk::JobResult::kCompleted, "", kBands},
      {2, jetdesk::JobResult::kCancelled, "操作员取消", 15},
      {1, jetdesk::JobResult::kControllerEnded, "控制器提前结束作业", 20},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(workDir)) files.push_back(entry);
  std::sort(files.begin(), files.end());
  if (files.empty()) return;
  jetdesk::JobJournal journal = jetdesk::JobJournal::Open(journalPath, jetdesk::EpochMsNow());
  size_t next = 0;
  for (const Earlier& job : earlier) {
    const std::filesystem::path& file = files[next++ % files.size()];
    jetdesk::JobStart start;
    start.filePath = file.string();
    start.contentHash = jetdesk::Sha256HexOfFile(file).value_or("");
    start.copies = 1;
    start.startCm = job.daysAgo == 3 ? 120.0F : 0.0F;
    start.startedMs = jetdesk::EpochMsNow() - job.daysAgo * kMsPerDay;
    start.bandsTotal = kBands;
    start.paperM = 2.85;
    const int64_t id = journal.BeginJob(start);
    jetdesk::JobProgress progress;
    progress.bandsAccepted = job.bandsAccepted;
    journal.FinishJob(id, job.result, job.reason, start.startedMs + kJobMs, progress);
  }
}

// "打印记录" as the menu opens it, with the first job selected.
bool SaveHistoryDialog(jetdesk::CMainFrame& frame, const QString& folder) {
  frame.Action(jetdesk::kCommandHistory)->trigger();
  jetdesk::HistoryDialog* history = frame.History();
  history->findChild<QTableView*>(jetdesk::kHistoryTableId)->selectRow(0);
  QApplication::processEvents();
  const bool saved = Save(history, folder + "/history-dialog.png");
  history->hide();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QCommandLineParser parser;
  const QCommandLineOption config("config", "config.ini to use", "PATH");
  const QCommandLineOption workDir("work-dir", "work directory with plot files", "DIR");
  const QCommandLineOption journal("journal", "job journal to fill and show", "PATH");
  const QCommandLineOption out("out", "folder for the pictures", "DIR");
  parser.addOptions({config, workDir, journal, out});
  parser.process(application);
  const QString folder = parser.value(out);
  QDir().mkpath(folder);

  jetdesk::StartOptions options;
  options.configPath = parser.value(config).toStdString();
  options.workDirectory = parser.value(workDir).toStdString();
  options.virtualPlotter = true;
  options.journalPath = parser.value(journal).toStdString();
  options.notify = [](const jetdesk::DesktopNotification&, std::string&) { return true; };
  if (!options.journalPath.empty()) RecordEarlierJobs(options.journalPath, options.workDirectory);
  jetdesk::JetdeskSession session(options);

  bool dialogSaved = false;
  QTimer dialogWatch;
  QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog->objectName() != "146") return;
    dialogWatch.stop();
    dialogSaved = Save(dialog, folder + "/startup-dialog.png");
    dialog->findChild<QAbstractButton*>("1125")->click();  // every file prints
    dialog->findChild<QAbstractButton*>("1127")->click();
  });
  dialogWatch.start(kLookEveryMs);
  std::string error;
  if (!session.Start(error)) {
    std::fprintf(stderr, "jetdesk-screenshots: %s\n", error.c_str());
    return 1;
  }
  dialogWatch.stop();
  jetdesk::CMainFrame& frame = *session.Frame();
  frame.Action(jetdesk::kCommandToggleKeypad)->trigger();

  int looksLeft = kGiveUpAfterLooks;
  bool windowSaved = false;
  bool outputSaved = false;
  bool settingsSaved = false;
  bool historySaved = false;
  QTimer windowWatch;
  QObject::connect(&windowWatch, &QTimer::timeout, [&] {
    const bool underWay = frame.Status()->Progress()->value() >= kPictureAtPercent;
    if (!underWay && --looksLeft > 0) return;
    windowWatch.stop();
    QTimer::singleShot(underWay ? kSettleMs : 0, [&, underWay] {
      windowSaved = underWay && Save(&frame, folder + "/window-printing.png");
      if (!windowSaved) {
        frame.StopBySignal();
        return;
      }
      frame.QueueView()->SelectRow(0);
      frame.QueueView()->Execute(jetdesk::kCommandOutputView);
      QTimer::singleShot(kLookEveryMs, [&] {
        outputSaved = Save(&frame, folder + "/window-output.png");
        settingsSaved = SaveSettingsDialogs(session, folder);
        historySaved = SaveHistoryDialog(frame, folder);
        frame.StopBySignal();
      });
    });
  });
  windowWatch.start(kLookEveryMs);
  QApplication::exec();
  return dialogSaved && windowSaved && outputSaved && settingsSaved && historySaved ? 0 : 1;
}
