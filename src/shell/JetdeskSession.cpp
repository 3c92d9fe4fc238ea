#include "shell/JetdeskSession.h"

#include <QApplication>
#include <QCommandLineParser>
#include <atomic>
#include <clocale>
#include <cstdio>

#include "historyview/JobEndNotification.h"
#include "journal/JournalPath.h"
#include "link/WirebridgeTransport.h"
#include "platform/ProgramPaths.h"
#include "platform/SingleInstance.h"
#include "queueview/CFileView.h"
#include "queueview/CStartupFileDlg.h"
#include "shell/CMainFrame.h"
#include "shell/StopSignals.h"
#include "sim/PaperFolder.h"
#include "sim/VirtualPlotter.h"
#include "web/WebService.h"
#include "web/WebToken.h"

namespace jetdesk {

bool ParseStartOptions(const QStringList& arguments, StartOptions& options, QString& error) {
  QCommandLineParser parser;
  const QCommandLineOption config("config", "config.ini to use", "PATH");
  const QCommandLineOption virtualPlotter("virtual-plotter", "print on the virtual plotter");
  const QCommandLineOption faults("faults", "faults of the virtual plotter", "LIST");
  const QCommandLineOption paperDir("paper-dir", "where the virtual plotter's papers go", "DIR");
  const QCommandLineOption workDir("work-dir", "work directory in place of WORKPATH", "DIR");
  const QCommandLineOption journal("journal", "the job journal", "PATH");
  parser.addOptions({config, virtualPlotter, faults, paperDir, workDir, journal});
  if (!parser.parse(QStringList{"Jetdesk"} + arguments)) {
    error = parser.errorText();
    return false;
  }
  if (!parser.positionalArguments().isEmpty()) {
    error = "unexpected argument: " + parser.positionalArguments().first();
    return false;
  }
  options.configPath = parser.isSet(config)
                           ? std::filesystem::path(parser.value(config).toStdString())
                           : DefaultConfigPath();
  options.virtualPlotter = parser.isSet(virtualPlotter);
  options.faults = parser.value(faults).toStdString();
  options.paperDirectory = parser.value(paperDir).toStdString();
  options.workDirectory = parser.value(workDir).toStdString();
  options.journalPath = parser.isSet(journal)
                            ? std::filesystem::path(parser.value(journal).toStdString())
                            : DefaultJournalPath();
  if ((!options.faults.empty() || !options.paperDirectory.empty()) && !options.virtualPlotter) {
    error = "--faults and --paper-dir need --virtual-plotter";
    return false;
  }
  return true;
}

JetdeskSession::JetdeskSession(StartOptions options)
    : options_(std::move(options)),
      clock_(options_.clock != nullptr ? *options_.clock : systemClock_) {}

JetdeskSession::~JetdeskSession() {
  if (service_) {
    service_->RemoveObserver(*this);
    service_->TearDown();
    // The print thread calls into the window and the paper archive: it ends before they go.
    service_->printThread.Stop();
  }
  // The print thread fed its events; the window's queued calls to it are dropped with it.
  keepAlive_.stop();
  web_.reset();
  frame_.reset();
}

bool JetdeskSession::MakePlotter(std::string& error) {
  if (!options_.virtualPlotter) {
    usb_ = std::make_unique<WirebridgeTransport>(options_.configPath);
    return true;
  }
  VirtualPlotterOptions plotterOptions;
  // Like a real plotter it holds its head in its own settings (the same config.ini) and
  // learns every job from the wire.
  plotterOptions.settings = LoadPlotterSettings(options_.configPath);
  plotterOptions.keepPaper = !options_.paperDirectory.empty();
  if (!ParseFaultPlan(options_.faults, plotterOptions.faults, error)) {
    error = "--faults: " + error;
    return false;
  }
  if (!options_.paperDirectory.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(options_.paperDirectory, failed);
    if (failed) {
      error = "cannot create " + options_.paperDirectory + ": " + failed.message();
      return false;
    }
  }
  auto plotter = std::make_unique<VirtualPlotter>(clock_, plotterOptions);
  plotter_ = plotter.get();
  if (options_.wrapPlotter) {
    ownPlotter_ = std::move(plotter);
    usb_ = options_.wrapPlotter(*plotter_);
  } else {
    usb_ = std::move(plotter);
  }
  return true;
}

void JetdeskSession::OpenJournal() {
  if (options_.journalPath.empty()) return;
  // The service opens it first: a damaged file is set aside (and said so) by one opener.
  service_->OpenJournal(options_.journalPath);
  journal_ = JobJournal::Open(options_.journalPath, EpochMsNow());
  notifier_ = std::make_unique<NotificationSender>(
      [this](const std::string& reason) {
        // Said once: a desktop without notifications stays so.
        if (!notifyFailureSaid_.exchange(true)) {
          std::fprintf(stderr, "Jetdesk: 桌面通知：%s\n", reason.c_str());
        }
      },
      options_.notify);
  service_->AddObserver(*this);
}

void JetdeskSession::JobFinished(EntryId /*id*/, const EndedJob& job) {
  // The sender returns at once.
  notifier_->Post(JobEndNotification(job));
}

void JetdeskSession::StartWebPage() {
  WebServiceSetup setup;
  setup.journalPath = options_.journalPath;
  setup.tokenPath = options_.webTokenPath.empty() ? DefaultWebTokenPath() : options_.webTokenPath;
  // Commands from the page run on the window's thread, between its events (the window
  // wakes for what is posted to the service).
  std::string notice;
  web_ = WebService::Start(*service_, clock_, setup, notice);
  if (!web_) {
    if (!notice.empty()) std::fprintf(stderr, "Jetdesk: %s\n", notice.c_str());
    return;
  }
  std::printf("web: %s\n", web_->Address().c_str());
  std::fflush(stdout);
  constexpr int kKeepAliveLookMs = 1000;
  QObject::connect(&keepAlive_, &QTimer::timeout, [web = web_.get()] { web->KeepAlive(); });
  keepAlive_.start(kKeepAliveLookMs);
}

bool JetdeskSession::Start(std::string& error) {
  glyphs_ = CreateSystemGlyphSource();
  document_ = std::make_unique<COrvixD4ServerDoc>(DocumentServices{clock_, *glyphs_, prompt_},
                                                  options_.configPath);
  if (!options_.workDirectory.empty()) document_->config.WORKPATH = options_.workDirectory;
  // Before anything is made: a second program on the folder or the plotter would print
  // every file again, and it says who holds them instead.
  UseRequest request{document_->config.WORKPATH, std::nullopt};
  if (!options_.virtualPlotter) request.usbPlotter = PreferredPlotterIds(options_.configPath);
  use_ = std::make_unique<ExclusiveUse>(request);
  if (use_->Refusal()) {
    error = RefusalMessage(*use_->Refusal());
    return false;
  }
  if (!MakePlotter(error)) return false;
  service_ = std::make_unique<QueueService>(*document_, *usb_, clock_, prompt_);
  // A big marker takes a second to prepare: not on the window's thread.
  service_->queue.SetPreparationMode(PreparationMode::kBackground);
  if (plotter_ != nullptr && !options_.paperDirectory.empty()) {
    // The virtual plotter's paper is the last job's until the next one starts.
    papers_ = std::make_unique<PaperFolder>(*plotter_, options_.paperDirectory);
    service_->queue.onJobEnded = [this](const std::string& path, bool) {
      std::string failure;
      if (!papers_->JobEnded(path, failure)) {
        std::fprintf(stderr, "Jetdesk: %s\n", failure.c_str());
      }
    };
  }
  frame_ = std::make_unique<CMainFrame>(*document_, *service_, prompt_, journal_);
  OpenJournal();
  StartWebPage();
  service_->SetUp([](StartupFileSelection& selection) {
    CStartupFileDlg dialog(selection);
    return dialog.Run();
  });
  frame_->show();
  frame_->setWindowTitle(QString::fromStdString(document_->config.USERNAME));
  if (options_.runTimers) frame_->StartTimers();
  return true;
}

int RunJetdesk(int argc, char** argv) {
  QApplication application(argc, argv);
  // Qt takes the user's locale for the C library too; numbers in config.ini and in the
  // dialogs' boxes are written with a decimal point whatever the language.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  StartOptions options;
  QString problem;
  if (!ParseStartOptions(QApplication::arguments().mid(1), options, problem)) {
    std::fprintf(stderr, "Jetdesk: %s\n", problem.toLocal8Bit().constData());
    return 2;
  }
  SingleInstance instance;
  if (!instance.Acquired()) {
    std::fprintf(stderr, "Jetdesk: %s\n", kAlreadyRunningMessage);
    GuiPrompt prompt;
    prompt.ShowStyledMessage(kAlreadyRunningMessage, PromptStyle{});
    return 1;
  }
  JetdeskSession session(options);
  std::string error;
  if (!session.Start(error)) {
    std::fprintf(stderr, "Jetdesk: %s\n", error.c_str());
    if (session.Refused()) session.Prompt().ShowStyledMessage(error, PromptStyle{});
    return 1;
  }
  StopSignals stopSignals;
  QObject::connect(&stopSignals, &StopSignals::stopRequested, session.Frame(),
                   &CMainFrame::StopBySignal);
  return QApplication::exec();
}

}  // namespace jetdesk
