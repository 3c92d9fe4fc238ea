// jetdesk-screenshots: pictures of the window for the README, taken by the window itself.
// It starts Jetdesk on the virtual plotter over a work directory holding plot files
// (PRINTAUTO 1), saves the start-up file manager, ticks every file, shows the keypad and
// saves the window once a job is well under way (the print preview follows the band
// being printed), then the same job's output preview (the frame sent last), then the two
// settings dialogs as they open with no job printing, then closes as Exit would.
//
//   jetdesk-screenshots --config PATH --work-dir DIR --out DIR

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>
#include <cstdio>

#include "configview/CConfigDlg.h"
#include "configview/CConfigDlgEasy.h"
#include "configview/SettingsKeeper.h"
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

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  QCommandLineParser parser;
  const QCommandLineOption config("config", "config.ini to use", "PATH");
  const QCommandLineOption workDir("work-dir", "work directory with plot files", "DIR");
  const QCommandLineOption out("out", "folder for the pictures", "DIR");
  parser.addOptions({config, workDir, out});
  parser.process(application);
  const QString folder = parser.value(out);
  QDir().mkpath(folder);

  jetdesk::StartOptions options;
  options.configPath = parser.value(config).toStdString();
  options.workDirectory = parser.value(workDir).toStdString();
  options.virtualPlotter = true;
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
        frame.StopBySignal();
      });
    });
  });
  windowWatch.start(kLookEveryMs);
  QApplication::exec();
  return dialogSaved && windowSaved && outputSaved && settingsSaved ? 0 : 1;
}
