// serve: the headless print service. Plot files dropped into the work directory are
// queued, printed in order with their copies and start positions, and retired.

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Commands.h"
#include "JobSetup.h"
#include "historyview/JobEndNotification.h"
#include "notify/NotificationSender.h"
#include "platform/ProgramPaths.h"
#include "queue/EntryTexts.h"
#include "queue/QueueService.h"
#include "queue/WorkDirectory.h"
#include "sim/PaperFolder.h"
#include "sim/VirtualPlotter.h"
#include "web/WebService.h"
#include "web/WebToken.h"

namespace jetdesk::cli {
namespace {

// Longest nap of the service loop, ms: how soon a signal is noticed.
constexpr uint32_t kLongestNapMs = 100;

volatile std::sig_atomic_t stopSignal = 0;  // SIGINT or SIGTERM arrived

void OnStopSignal(int) {
  stopSignal = 1;
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// One line per change of an entry's status: time, file, old and new status, copies left;
// and one per job that ended: time, file, result, bands accepted of all, the remark that
// prints the rest (when there is one) and the line for people.
class ChangeLog {
 public:
  void Write(const EntryChange& change) {
    const std::string from(change.from ? StatusText(*change.from) : "(new)");
    const std::string to(change.to ? StatusText(*change.to) : "(removed)");
    std::lock_guard lock(mutex_);
    std::printf("%s %s %s -> %s copies=%d\n", Stamp().c_str(), change.path.c_str(), from.c_str(),
                to.c_str(), change.copies);
    std::fflush(stdout);
  }
  void Write(const EndedJob& job) {
    const std::string result(JobResultName(job.result));
    const std::string resume = job.resumeCm ? " " + RemarkText(job.resumeCm) : "";
    std::lock_guard lock(mutex_);
    std::printf("%s %s job %s bands=%d/%d%s: %s\n", Stamp().c_str(), job.path.c_str(),
                result.c_str(), job.bandsAccepted, job.bandsTotal, resume.c_str(),
                job.text.c_str());
    std::fflush(stdout);
  }

 private:
  static std::string Stamp() {
    const std::tm now = LocalTimeNow();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &now);
    return stamp;
  }

  std::mutex mutex_;  // lines come from the main and the print thread
};

// The service's log and the desktop notification of every job's end.
class JobEndReporter final : public QueueObserver {
 public:
  JobEndReporter(ChangeLog& log, NotificationSender& notifier) : log_(log), notifier_(notifier) {}
  void JobFinished(EntryId /*id*/, const EndedJob& job) override {
    log_.Write(job);
    notifier_.Post(JobEndNotification(job));
  }

 private:
  ChangeLog& log_;
  NotificationSender& notifier_;
};

// The web page per [WEB] LISTEN, its address on stdout (tests and scripts wait for the
// line); an address that cannot be used is said and the service goes on without one.
std::unique_ptr<WebService> StartWebPage(QueueService& service, Clock& clock,
                                         const std::filesystem::path& journalPath) {
  WebServiceSetup setup;
  setup.journalPath = journalPath;
  setup.tokenPath = DefaultWebTokenPath();
  std::string notice;
  std::unique_ptr<WebService> web = WebService::Start(service, clock, setup, notice);
  if (!web) {
    if (!notice.empty()) std::fprintf(stderr, "jetdesk-cli: %s\n", notice.c_str());
    return nullptr;
  }
  std::printf("web: %s\n", web->Address().c_str());
  std::fflush(stdout);
  return web;
}

}  // namespace

int RunServe(CommandSetup& setup, const ServeOptions& serve) {
  COrvixD4ServerDoc& document = setup.document;
  if (!ApplyLeaderTime(document, setup.options)) return kExitBadInput;
  if (!serve.workDirectory.empty()) document.config.WORKPATH = serve.workDirectory;
  // Held until the service has stopped; refused before anything is made.
  const std::unique_ptr<ExclusiveUse> use =
      TakeExclusiveUse(setup.options, document.config.WORKPATH, serve.virtualPlotter);
  if (!use) return kExitBadInput;
  if (!serve.paperDirectory.empty()) {
    std::error_code error;
    std::filesystem::create_directories(serve.paperDirectory, error);
    if (error) {
      std::fprintf(stderr, "jetdesk-cli: cannot create %s: %s\n", serve.paperDirectory.c_str(),
                   error.message().c_str());
      return kExitBadInput;
    }
  }

  VirtualPlotterOptions plotterOptions;
  if (serve.virtualPlotter &&
      !VirtualPlotterOptionsFor(setup.options, serve.faults, !serve.paperDirectory.empty(),
                                plotterOptions)) {
    return kExitBadInput;
  }
  PlotterConnection connection =
      ConnectPlotter(setup.clock, serve.virtualPlotter, plotterOptions, setup.options.configPath);
  VirtualPlotter* plotter = connection.virtualPlotter;
  Clock& clock = setup.clock;

  // A job's end also goes out as a desktop notification when the session has a
  // notification service; the sender never holds up the print thread, and a desktop
  // without one is said once. Made before the service, whose print thread posts to it.
  std::atomic<bool> notifyFailureSaid{false};
  NotificationSender notifier([&notifyFailureSaid](const std::string& reason) {
    if (!notifyFailureSaid.exchange(true)) {
      std::fprintf(stderr, "jetdesk-cli: desktop notifications: %s\n", reason.c_str());
    }
  });
  QueueService service(document, *connection.usb, clock, setup.prompt);
  // The scans and the log go on while a job is prepared.
  service.queue.SetPreparationMode(PreparationMode::kBackground);
  ChangeLog log;
  service.queue.onChange = [&log](const EntryChange& change) { log.Write(change); };
  service.onNotice = [](const std::string& text) {
    std::fprintf(stderr, "jetdesk-cli: %s\n", text.c_str());
  };
  JobEndReporter reporter(log, notifier);
  service.AddObserver(reporter);
  service.OpenJournal(setup.options.journalPath);
  std::unique_ptr<PaperFolder> papers;
  if (plotter && !serve.paperDirectory.empty()) {
    // The virtual plotter learns each job from the wire; its paper is the last job's.
    papers = std::make_unique<PaperFolder>(*plotter, serve.paperDirectory);
    service.queue.onJobEnded = [&papers](const std::string& path, bool) {
      std::string error;
      if (!papers->JobEnded(path, error)) std::fprintf(stderr, "jetdesk-cli: %s\n", error.c_str());
    };
  }
  if (!service.link.ProbeDevice()) {
    std::fprintf(stderr, "jetdesk-cli: no plotter found yet; waiting for one\n");
  }
  std::fprintf(stderr, "jetdesk-cli: serving %s\n", service.WorkDirectory().c_str());
  std::unique_ptr<WebService> web = StartWebPage(service, clock, setup.options.journalPath);

  CatchStopSignals();
  // Without a screen there is no start-up file manager: every file present is ticked
  // (it prints), or with --hold-existing none is (they wait held).
  const bool holdExisting = serve.holdExisting;
  service.SetUp([holdExisting](StartupFileSelection& selection) {
    if (holdExisting) return selection.UntickedPaths();
    selection.TickAll();
    return selection.UntickedPaths();
  });
  // Idle is believed only once a scan has run since it began: a file kept after its job
  // (it changed while it printed) is listed again by the next scan.
  uint64_t scansWhenIdle = 0;  // timed scans when the service was first seen idle; 0: busy
  bool exitedIdle = false;     // the loop ended because nothing was left to do
  while (stopSignal == 0) {
    if (web) web->KeepAlive();
    const uint64_t nextMs = service.RunDueTimers();
    if (serve.exitWhenIdle && service.TimedScans() > 0 && service.Idle()) {
      if (scansWhenIdle == 0) scansWhenIdle = service.TimedScans();
      if (service.TimedScans() > scansWhenIdle) {
        exitedIdle = true;
        break;
      }
    } else {
      scansWhenIdle = 0;
    }
    clock.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(nextMs, kLongestNapMs)));
  }
  const bool someHeld = exitedIdle && !service.queue.Rows().empty();
  service.queue.AbortCurrentJob();
  if (!service.TearDown()) {
    std::fprintf(stderr, "jetdesk-cli: the print thread did not stop within %u ms\n",
                 kPrintThreadStopBoundMs);
    // It still uses the log and the paper folder, which go before the service does.
    service.printThread.Stop();
  }
  web.reset();
  service.RemoveObserver(reporter);
  return someHeld ? kExitSomeHeld : kExitOk;
}

}  // namespace jetdesk::cli
