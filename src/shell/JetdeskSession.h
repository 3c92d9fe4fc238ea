#pragma once
// One run of the Jetdesk window: the document, the plotter (real or virtual), the print
// service and the main window, brought up in the program's start-up order and taken
// down so that the print thread has stopped before any window goes.

#include <QStringList>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "document/COrvixD4ServerDoc.h"
#include "journal/JobJournal.h"
#include "link/UsbTransport.h"
#include "notify/NotificationSender.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "queue/ExclusiveUse.h"
#include "queue/QueueObserver.h"
#include "queue/QueueService.h"
#include "shell/GuiPrompt.h"

namespace jetdesk {

class CMainFrame;
class PaperFolder;
class VirtualPlotter;
class WebService;

// Shown by a second copy of the program, which then ends.
inline constexpr const char* kAlreadyRunningMessage = "您已经运行了本软件！";

struct StartOptions {
  std::filesystem::path configPath;    // config.ini to load
  bool virtualPlotter = false;         // print on the in-process virtual plotter
  std::string faults;                  // the virtual plotter's faults
  std::string paperDirectory;          // where the virtual plotter's papers go; empty: nowhere
  std::string workDirectory;           // in place of WORKPATH; empty: WORKPATH
  std::filesystem::path journalPath;   // the job journal; empty: no jobs are recorded
  std::filesystem::path webTokenPath;  // the web page's token; empty: DefaultWebTokenPath
  // How the end of a job reaches the desktop; empty: NotifyDesktop.
  NotificationSender::Send notify;
  Clock* clock = nullptr;  // time of the print service; null: the system clock
  bool runTimers = true;   // false: the caller drives the timers (tests)
  // Puts a transport between the print thread and the virtual plotter (tests watch the
  // wire with it); may be empty.
  std::function<std::unique_ptr<UsbTransport>(VirtualPlotter& plotter)> wrapPlotter;
};

// Reads the command line `[--config PATH] [--virtual-plotter] [--faults LIST]
// [--paper-dir DIR] [--work-dir DIR] [--journal PATH]` (arguments without the program
// name first; the journal defaults to DefaultJournalPath). False with `error` set when it
// is not understood.
bool ParseStartOptions(const QStringList& arguments, StartOptions& options, QString& error);

class JetdeskSession final : public QueueObserver {
 public:
  explicit JetdeskSession(StartOptions options);
  ~JetdeskSession();
  JetdeskSession(const JetdeskSession&) = delete;
  JetdeskSession& operator=(const JetdeskSession&) = delete;

  // The document, the window built hidden, the queue's set-up (the start-up file manager
  // when PRINTAUTO is 1, the initial scan, the timers, the print thread), the window
  // shown and its caption set. False with `error` set when it cannot start; Refused()
  // when that is because another program uses its work folder or plotter.
  bool Start(std::string& error);
  // Start failed because another program holds the work folder or the plotter; its error
  // is the message to show.
  bool Refused() const { return use_ && use_->Refusal(); }

  CMainFrame* Frame() const { return frame_.get(); }
  QueueService* Service() const { return service_.get(); }

  // QueueObserver: a job's end goes out as a desktop notification.
  void JobFinished(EntryId id, const EndedJob& job) override;
  COrvixD4ServerDoc* Document() const { return document_.get(); }
  VirtualPlotter* Plotter() const { return plotter_; }
  // The web page; null when [WEB] LISTEN is empty or could not be used.
  WebService* Web() const { return web_.get(); }
  GuiPrompt& Prompt() { return prompt_; }
  // The window's own reader of the job journal ("打印记录").
  const JobJournal& Journal() const { return journal_; }

 private:
  bool MakePlotter(std::string& error);
  // The service's journal and the window's reader of it, and the end of each job told.
  void OpenJournal();
  // The web page per [WEB] LISTEN, once every hook of the service is set.
  void StartWebPage();

  StartOptions options_;
  SystemClock systemClock_;
  Clock& clock_;  // options_.clock or the system clock
  GuiPrompt prompt_;
  std::unique_ptr<ExclusiveUse> use_;  // the work folder and plotter, held past the service
  std::unique_ptr<GlyphSource> glyphs_;
  std::unique_ptr<COrvixD4ServerDoc> document_;
  std::unique_ptr<VirtualPlotter> ownPlotter_;    // the virtual plotter behind a wrapper
  std::unique_ptr<UsbTransport> usb_;             // what the print thread talks to
  VirtualPlotter* plotter_ = nullptr;             // the virtual plotter, when one is used
  std::unique_ptr<NotificationSender> notifier_;  // tells the desktop a job ended
  std::atomic<bool> notifyFailureSaid_{false};    // why notifications fail was logged
  std::unique_ptr<QueueService> service_;
  JobJournal journal_;  // read by the window; the service records through its own
  std::unique_ptr<CMainFrame> frame_;
  std::unique_ptr<PaperFolder> papers_;  // the virtual plotter's papers, with --paper-dir
  std::unique_ptr<WebService> web_;      // the web page; goes once the print thread has ended
  QTimer keepAlive_;                     // the web page's event streams are kept alive
};

// The program: one copy per machine, then a session until the window closes. Returns
// the exit status.
int RunJetdesk(int argc, char** argv);

}  // namespace jetdesk
