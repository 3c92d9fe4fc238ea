#include "queue/QueueService.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <system_error>

#include "config/ArchiveSetting.h"
#include "document/JobCostEstimate.h"
#include "journal/ArchiveFolder.h"
#include "journal/JournalTexts.h"
#include "journal/ResumePosition.h"
#include "platform/ProgramPaths.h"
#include "queue/EntryTexts.h"
#include "queue/WorkDirectory.h"

namespace jetdesk {
namespace {

constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
// Jobs looked back over at start-up for one the last run left unfinished.
constexpr int32_t kJobsLookedBackAtStart = 500;
// Said of a file the last run left unfinished; the remark (if any) follows.
constexpr const char* kUnfinishedNotice = "上次运行时未打印完，已保留";
constexpr const char* kNoticeSeparator = ": ";

// Bands, counted from the job's first, that begin inside its drawing.
int32_t BandsInsideDrawing(const JobGeometry& geometry) {
  if (geometry.bandHeight <= 0 || geometry.extents.maxY <= 0) return 0;
  const auto bands = static_cast<int64_t>(geometry.extents.maxY) / geometry.bandHeight;
  return static_cast<int32_t>(std::min<int64_t>(bands, geometry.bandCount));
}

bool RemoveFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return !error;
}

}  // namespace

QueueService::QueueService(COrvixD4ServerDoc& document, UsbTransport& usb, Clock& clock,
                           UserPrompt& prompt)
    : link(usb, clock, run),
      printThread(document.Frames(), link, usb, clock, prompt, *this),
      queue(QueueLinks{document, printThread, status, prompt}),
      document_(document),
      clock_(clock) {
  queue.onNotice = [this](const std::string& text) { Notice(text); };
  queue.onBeforeStart = [this] { ApplyWaitingSettings(); };
  queue.onPrepared = [this] { inbox_.Post([this] { queue.TakePreparedJob(); }); };
  queue.onRowEvent = [this](const RowEvent& event) {
    Tell([&](QueueObserver& observer) { observer.RowChanged(event); });
  };
  queue.onJobStarting = [this](EntryId id, const QueueEntry& entry, const FileIdentity& readFrom,
                               const JobGeometry& geometry) {
    RecordJobStart(entry, readFrom, geometry);
    Tell([&](QueueObserver& observer) { observer.JobStarting(id, entry, geometry); });
  };
}

QueueService::~QueueService() {
  TearDown();
}

void QueueService::OpenJournal(const std::filesystem::path& path) {
  const std::string notice = recorder_.Open(path, EpochMsNow());
  if (!notice.empty()) Notice(notice);
  queue.deletePrintedFile = [this](const std::string& file) { return RetirePrintedFile(file); };
}

void QueueService::SetUp(const StartupDialog& startupDialog, bool startPrintThread) {
  if (document_.config.PRINTAUTO && startupDialog) {
    StartupFileSelection selection;
    selection.Fill(WorkDirectory());
    const std::vector<std::string> held =
        selection.ClosesAtOnce() ? std::vector<std::string>{} : startupDialog(selection);
    for (const std::string& path : held) queue.Append(EntryStatus::kHeld, path);
  }
  if (recorder_.Active()) {
    // Said once, here; the settings dialogs warn when a work folder chosen there clashes.
    if (ArchiveIsWorkFolder(document_.config)) {
      Notice(document_.config.ARCHIVEPATH + kNoticeSeparator +
             std::string(kArchiveIsWorkFolderMessage));
    }
    PruneArchive();
    RestoreUnfinishedJobs();
  }
  ScanWorkDirectory(true);
  const uint64_t now = clock_.NowMs();
  statusDueMs_ = now + kStatusIntervalMs;
  scanDueMs_ = now + kFirstScanAfterMs;
  timersOn_ = true;
  if (startPrintThread) printThread.Start();
}

void QueueService::RunPosted() {
  inbox_.RunPosted();
}

void QueueService::AddObserver(QueueObserver& observer) {
  MutexLock lock(observersMutex_);
  observers_.push_back(&observer);
}

void QueueService::RemoveObserver(QueueObserver& observer) {
  MutexLock lock(observersMutex_);
  std::erase(observers_, &observer);
}

void QueueService::Tell(const std::function<void(QueueObserver& observer)>& tell) {
  // Held while they are told, so that an observer that has removed itself is never told
  // again by the print thread.
  MutexLock lock(observersMutex_);
  for (QueueObserver* observer : observers_) tell(*observer);
}

uint64_t QueueService::RunDueTimers() {
  RunPosted();
  if (!timersOn_) return kScanIntervalMs;
  if (clock_.NowMs() >= statusDueMs_) {
    status.Set(StatusSlot::kConnection, link.connected ? kOnlineText : kOfflineText);
    ShowRasterPosition();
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
  // Something posted while the timers ran is run at once.
  return next > now && !inbox_.Pending() ? next - now : 0;
}

void QueueService::ScanWorkDirectory(bool initial) {
  // Before the scan reads the work directory and a job may be handed over.
  ApplyWaitingSettings();
  ReportWorkDirectory();
  const std::vector<std::string> found = FindPlotFiles(WorkDirectory(), ScanPatterns());
  settling_.Observe(found, clock_.NowMs());
  queue.AppendUnlisted(found,
                       document_.config.PRINTAUTO ? EntryStatus::kWaiting : EntryStatus::kHeld);
  if (recorder_.Active()) {
    LookForPrintedBefore();
    if (pruneDue_.exchange(false)) PruneArchive();
  }
  if (initial) return;
  queue.StartNextEntry(
      [this](const std::string& path) { return settling_.Settled(path) && LookedAt(path); });
}

void QueueService::RestoreUnfinishedJobs() {
  JobJournal& journal = recorder_.Journal();
  // A job ended by a crash is marked abandoned now, one ended by closing the program was
  // marked so then. Whatever ended the file's last job early (a crash, the plotter, a
  // cancel), its entry was held where the job stopped and is held there again: printed
  // from the start it would repeat what is on the paper already.
  journal.AbandonUnfinished(EpochMsNow());
  std::set<std::string> seen;
  for (const JobRow& row : journal.History({0, {}, kJobsLookedBackAtStart})) {
    const std::string& path = row.job.filePath;
    if (!seen.insert(path).second || !row.result || row.result == JobResult::kCompleted) {
      continue;
    }
    if (!SameFolder(std::filesystem::path(path).parent_path().string(), WorkDirectory())) continue;
    if (!FileStillAsRecorded(row.job)) continue;
    const std::optional<float> resumeCm = ResumeStartCm(row);
    const std::optional<float> startCm = resumeCm ? StartWorthKeeping(*resumeCm) : std::nullopt;
    // Spelt as the scan and the start-up dialog spell it, so it is listed once.
    const std::string listed = DirectoryPrefix(WorkDirectory()) + std::string(FileNameOf(path));
    queue.AppendHeld(listed, startCm);
    Notice(listed + kNoticeSeparator + kUnfinishedNotice + RemarkText(startCm));
  }
}

void QueueService::LookForPrintedBefore() {
  const PrintConfig& config = document_.config;
  const bool lookingUp = recorder_.Recording() && config.DUPLICATEDAYS > 0;
  std::vector<std::string> listed;
  for (const QueueEntry& entry : queue.Rows()) {
    listed.push_back(entry.path);
    if (entry.status == EntryStatus::kPrinting) continue;
    const std::optional<FileIdentity> identity = IdentityOf(entry.path);
    const auto looked = lookedAt_.find(entry.path);
    if (looked != lookedAt_.end() && looked->second == identity) continue;
    if (!identity) {
      lookedAt_[entry.path] = std::nullopt;  // gone: its start will say so
      continue;
    }
    const std::optional<FileHash> known = hasher_.Known(entry.path, *identity);
    if (!known) {
      hasher_.Request(entry.path, *identity);
      continue;
    }
    lookedAt_[entry.path] = identity;
    if (!lookingUp || !known->hash) continue;
    const int64_t since = EpochMsNow() - int64_t{config.DUPLICATEDAYS} * kMsPerDay;
    const std::optional<JobRow> printed = recorder_.Journal().LatestCompleted(*known->hash, since);
    if (!printed || !printed->endedMs) continue;
    if (queue.MarkPrintedBefore(entry.path, *printed->endedMs, config.HOLDDUPLICATES)) {
      Notice(entry.path + kNoticeSeparator + PrintedBeforeNotice(*printed->endedMs));
    }
  }
  std::erase_if(lookedAt_, [&listed](const auto& looked) {
    return std::find(listed.begin(), listed.end(), looked.first) == listed.end();
  });
  hasher_.ForgetAllBut(listed);
}

bool QueueService::LookedAt(const std::string& path) const {
  if (!recorder_.Active() || !recorder_.Recording() || document_.config.DUPLICATEDAYS <= 0) {
    return true;
  }
  const auto looked = lookedAt_.find(path);
  return looked != lookedAt_.end() && looked->second == IdentityOf(path);
}

void QueueService::RecordJobStart(const QueueEntry& entry, const FileIdentity& readFrom,
                                  const JobGeometry& geometry) {
  JobStart start;
  start.filePath = entry.path;
  // Only the journal keeps it.
  if (recorder_.Active()) {
    start.contentHash = hasher_.HashNow(entry.path, readFrom).value_or(std::string());
  }
  start.fileBytes = readFrom.bytes;
  start.fileModifiedNs = readFrom.modifiedNs;
  start.copies = entry.copies;
  start.startCm = geometry.startCm;
  start.startedMs = EpochMsNow();
  // The bands the plotter must accept for the job to complete: the label margin's too.
  start.bandsTotal = geometry.bandCount;
  start.bandHeightUnits = geometry.bandHeight;
  // As the cost estimate counts it: the leader's passes too.
  start.paperM = FedPaperMetres(geometry);
  PrintingJob printing;
  printing.path = entry.path;
  printing.startCm = geometry.startCm;
  printing.startAt = entry.startCm;
  printing.bandsTotal = geometry.bandCount;
  printing.bandHeightUnits = geometry.bandHeight;
  printing.bandsResumable = BandsInsideDrawing(geometry);
  recorder_.JobStarting(start, printing);
}

bool QueueService::RetirePrintedFile(const std::string& path) {
  const std::string archive = ArchiveFolderInUse(document_.config);
  if (archive.empty()) return RemoveFile(path);
  if (!MoveIntoArchive(archive, recorder_.LastJobHash(), path)) return false;
  pruneDue_ = true;
  return true;
}

void QueueService::PruneArchive() {
  const PrintConfig& config = document_.config;
  // Never in the work folder: its plot files are not archived copies, whatever their names.
  const std::string archive = ArchiveFolderInUse(config);
  if (archive.empty() || config.ARCHIVEDAYS <= 0) return;
  const auto keptSince =
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24) * config.ARCHIVEDAYS;
  jetdesk::PruneArchive(archive, keptSince);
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
    // The end of the job the thread closed last is still to be taken: its entry is held
    // where printing continues, and the journal says so.
    RunPosted();
    document_.preview.shown.reset();
  }
  return stopped;
}

bool QueueService::Idle() const {
  if (JobInHand()) return false;
  for (const QueueEntry& entry : queue.Rows()) {
    if (entry.status != EntryStatus::kHeld) return false;
  }
  return true;
}

void QueueService::JobEnded(const JobEnd& end) {
  // The end is the service's to act on: the print thread goes on at once.
  inbox_.Post([this, end] { FinishJob(end); });
}

void QueueService::FinishJob(const JobEnd& end) {
  const std::optional<EndedJob> ended = recorder_.JobEnded(end);
  // With a journal, an entry whose job ended early is held where printing it continues.
  std::optional<ResumeAt> resumeAt;
  if (ended && recorder_.Active()) resumeAt = ResumeAt{ended->resumeCm};
  queue.EndJob(end, resumeAt);
  if (!ended) return;
  Tell([&](QueueObserver& observer) { observer.JobFinished(end.entry, *ended); });
}

void QueueService::FrameAccepted(const JobTransfer& transfer, const DotCounts& frameDots) {
  recorder_.FrameAccepted(transfer, frameDots);
  Tell([&](QueueObserver& observer) { observer.FrameAccepted(transfer); });
}

void QueueService::FramePrepared() {
  if (onFramePrepared) onFramePrepared();
}

void QueueService::KeypadLocked(bool locked) {
  if (onKeypadLocked) onKeypadLocked(locked);
}

void QueueService::ProgressChanged(int32_t percent) {
  status.Set(StatusSlot::kProgress, ProgressText(percent));
  Tell([&](QueueObserver& observer) { observer.ProgressChanged(percent); });
}

void QueueService::JobStarted() {
  status.Set(StatusSlot::kRunState, kRunningText);
}

void QueueService::FrameGoingOut() {
  status.Set(StatusSlot::kJobState, kPrintingText);
}

void QueueService::JobReleased() {
  status.Set(StatusSlot::kProgress, kNoProgressText);
  status.Set(StatusSlot::kJobState, kEndedText);
}

void QueueService::PlotterLost() {
  status.Set(StatusSlot::kConnection, kOfflineText);
}

void QueueService::ShowRasterPosition() {
  const RasterPosition position = link.rasterPosition;
  if (position.reply == rasterReplyShown_) return;
  rasterReplyShown_ = position.reply;
  status.Set(StatusSlot::kRasterPosition, RasterPositionText(position.x, position.y));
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
  Tell([&](QueueObserver& observer) { observer.SettingsChanged(document_.config); });
}

}  // namespace jetdesk
