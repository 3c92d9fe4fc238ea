#include "queue/QueueService.h"

#include <algorithm>

#include "queue/WorkDirectory.h"

namespace jetdesk {

QueueService::QueueService(COrvixD4ServerDoc& document, UsbTransport& usb, Clock& clock,
                           UserPrompt& prompt)
    : link(usb, clock, status, run),
      printThread(document, link, usb, clock, status, prompt, *this),
      queue(QueueLinks{document, link, printThread.jobFinished, status, prompt}),
      document_(document),
      clock_(clock) {
  queue.onNotice = [this](const std::string& text) { Notice(text); };
  queue.onBeforeStart = [this] { ApplyWaitingSettings(); };
}

QueueService::~QueueService() {
  TearDown();
}

void QueueService::SetUp(const StartupDialog& startupDialog, bool startPrintThread) {
  if (document_.config.PRINTAUTO && startupDialog) {
    StartupFileSelection selection;
    selection.Fill(WorkDirectory());
    const std::vector<std::string> held =
        selection.ClosesAtOnce() ? std::vector<std::string>{} : startupDialog(selection);
    for (const std::string& path : held) queue.Append(kStatusHeld, path);
  }
  ScanWorkDirectory(true);
  const uint64_t now = clock_.NowMs();
  statusDueMs_ = now + kStatusIntervalMs;
  scanDueMs_ = now + kFirstScanAfterMs;
  timersOn_ = true;
  if (startPrintThread) printThread.Start();
}

uint64_t QueueService::RunDueTimers() {
  if (!timersOn_) return kScanIntervalMs;
  if (clock_.NowMs() >= statusDueMs_) {
    status.Set(StatusSlot::kConnection, link.connected ? kOnlineText : kOfflineText);
    statusDueMs_ = clock_.NowMs() + kStatusIntervalMs;
  }
  if (clock_.NowMs() >= scanDueMs_) {
    // The interval runs from the end of one scan, so scans never overlap.
    ScanWorkDirectory(false);
    ++timedScans_;
    scanDueMs_ = clock_.NowMs() + kScanIntervalMs;
  }
  const uint64_t now = clock_.NowMs();
  const uint64_t next = std::min(scanDueMs_, statusDueMs_);
  return next > now ? next - now : 0;
}

void QueueService::ScanWorkDirectory(bool initial) {
  // Before the scan reads the work directory and a job may be handed over.
  ApplyWaitingSettings();
  ReportWorkDirectory();
  const std::vector<std::string> found = FindPlotFiles(WorkDirectory(), ScanPatterns());
  settling_.Observe(found, clock_.NowMs());
  queue.AppendUnlisted(found, document_.config.PRINTAUTO ? kStatusWaiting : kStatusHeld);
  if (initial) return;
  queue.StartNextEntry([this](const std::string& path) { return settling_.Settled(path); });
}

void QueueService::ReportWorkDirectory() {
  const FolderSeen now{WorkDirectory(), StateOfWorkDirectory(WorkDirectory())};
  const bool first = !folderSeen_;
  if (!first && folderSeen_->path == now.path && folderSeen_->state == now.state) return;
  folderSeen_ = now;
  if (first && now.state == FolderState::kReady) return;
  Notice(WorkDirectoryNotice(now.state, now.path));
}

void QueueService::Notice(const std::string& text) {
  if (onNotice) onNotice(text);
}

std::vector<std::string> QueueService::AddPrintFiles(const std::vector<std::string>& chosen) {
  std::vector<std::string> copies;
  for (const std::string& source : chosen) {
    std::string copy = CopyIntoWorkDirectory(source, WorkDirectory());
    if (!copy.empty()) copies.push_back(std::move(copy));
  }
  return copies;
}

bool QueueService::TearDown() {
  if (tornDown_) return true;
  tornDown_ = true;
  run.quit = true;
  timersOn_ = false;
  const bool stopped = printThread.StopWithin(kPrintThreadStopBoundMs);
  if (stopped) {
    document_.ReleaseRaster();
    for (DrawingSlot& slot : document_.slots) {
      slot.drawing = PlotDrawing{};
      slot.bands = BandLists{};
    }
  }
  return stopped;
}

bool QueueService::Idle() const {
  if (link.busy || link.jobReady) return false;
  for (const QueueEntry& entry : queue.Rows()) {
    if (entry.status != kStatusHeld) return false;
  }
  return true;
}

void QueueService::FinishPrintingEntry(bool jobComplete) {
  queue.FinishPrintingEntry(jobComplete);
}

void QueueService::JobAbandoned() {
  queue.HoldPrintingEntry();
}

void QueueService::FramePrepared() {
  if (onFramePrepared) onFramePrepared();
}

void QueueService::KeypadLocked(bool locked) {
  if (onKeypadLocked) onKeypadLocked(locked);
}

void QueueService::ProgressChanged() {
  if (onProgressChanged) onProgressChanged(status.Current(StatusSlot::kProgress));
}

PrintConfig QueueService::Settings() const {
  return waitingSettings_ ? *waitingSettings_ : document_.config;
}

void QueueService::ChangeSettings(const PrintConfig& changed) {
  waitingSettings_ = changed;
  ApplyWaitingSettings();
}

void QueueService::ApplyWaitingSettings() {
  if (!waitingSettings_ || JobInHand()) return;
  document_.config = *waitingSettings_;
  waitingSettings_.reset();
}

}  // namespace jetdesk
