/*
 * Implements the print room that the web API works through, on top of a running QueueService.
 * Queue commands and start-position prints are posted to the service's thread, and their outcomes
 * go back through the caller's callback. Journal reads, previews and reprints go through RunAside
 * onto the room's own serial worker, which a counter of waiting tasks caps. Settings are copied in
 * under a mutex whenever the service reports them, and readers get copies. Row listings, the
 * running job and event streams are delegated to RoomEvents.
 */
#include "web/QueueServiceRoom.h"

#include "config/ArchiveSetting.h"
#include "queue/Reprint.h"
#include "web/WebApi.h"

namespace jetdesk {
namespace {

// Gives the word the status answer shows for the print thread's phase; a value outside the four
// listed cases falls through to "idle".
std::string JobStateWord(JobPhase phase) {
  switch (phase) {
    case JobPhase::kIdle:
      return "idle";
    case JobPhase::kStarting:
      return "starting";
    case JobPhase::kPrinting:
      return "printing";
    case JobPhase::kEnding:
      return "ending";
  }
  return "idle";
}

// The position dialog of a command from the web page: "打印" with the position given.
class GivenPosition final : public PositionDialog {
 public:
  // Stands in for the position dialog so PrintFromPosition goes ahead with the page's value
  // without asking anyone.
  explicit GivenPosition(float cm) : cm_(cm) {}
  // Always accepts: it writes the stored centimetres into `cm` and ignores the progress callback.
  bool Run(float& cm, const std::function<void(float)>&) override {
    cm = cm_;
    return true;
  }

 private:
  float cm_;  // centimetres
};

// Runs on the service's thread. Delete takes a list, so the single id is wrapped in one. A command
// value outside the listed cases answers Gone, which the web layer turns into 404.
CommandOutcome RunCommand(PrintQueue& queue, EntryCommand command, EntryId id) {
  switch (command) {
    case EntryCommand::kPrint:
      return queue.Print(id);
    case EntryCommand::kHold:
      return queue.Hold(id);
    case EntryCommand::kAddCopy:
      return queue.AddCopy(id);
    case EntryCommand::kRemoveCopy:
      return queue.RemoveCopy(id);
    case EntryCommand::kDelete:
      return queue.Delete(std::vector<EntryId>{id});
  }
  return CommandOutcome::Gone();
}

}  // namespace

// An empty `journalPath` leaves a default JobJournal; otherwise the journal is opened with the
// current epoch time in ms.
QueueServiceRoom::QueueServiceRoom(QueueService& service, const std::filesystem::path& journalPath,
                                   RoomEvents& events)
    : service_(service),
      events_(events),
      journal_(journalPath.empty() ? JobJournal() : JobJournal::Open(journalPath, EpochMsNow())) {
  // Copies the service's current settings before subscribing, so settings_ holds a value from the
  // start and later changes arrive through SettingsChanged.
  SettingsChanged(service.Settings());
  service.AddObserver(*this);
}

// Unsubscribes so the service stops calling into a room that is being destroyed.
QueueServiceRoom::~QueueServiceRoom() {
  service_.RemoveObserver(*this);
}

void QueueServiceRoom::SettingsChanged(const PrintConfig& settings) {
  MutexLock lock(settingsMutex_);
  settings_ = settings;
}

PrintConfig QueueServiceRoom::Settings() const {
  MutexLock lock(settingsMutex_);
  return settings_;
}

std::vector<QueueRow> QueueServiceRoom::QueueListing() const {
  return events_.Rows();
}

std::string QueueServiceRoom::WorkFolder() const {
  MutexLock lock(settingsMutex_);
  return settings_.WORKPATH;
}

bool QueueServiceRoom::History(const HistoryFilter& filter,
                               std::function<void(std::vector<JobRow> jobs)> done) {
  // Returns false when RunAside refuses; otherwise `done` runs later on the room's thread with the
  // journal's rows.
  return RunAside([this, filter, done = std::move(done)] { done(journal_.History(filter)); });
}

bool QueueServiceRoom::DailyTotals(int64_t fromMs, int64_t toMs,
                                   std::function<void(std::vector<DayTotals> days)> done) {
  return RunAside(
      [this, fromMs, toMs, done = std::move(done)] { done(journal_.DailyTotals(fromMs, toMs)); });
}

void QueueServiceRoom::Command(EntryCommand command, EntryId id, CommandDone done) {
  // Never refused here: the command waits on the service's thread, and `done` is called there with
  // the queue's outcome.
  service_.Post([this, command, id, done = std::move(done)] {
    done(RunCommand(service_.queue, command, id));
  });
}

void QueueServiceRoom::StartAt(EntryId id, float cm, CommandDone done) {
  service_.Post([this, id, cm, done = std::move(done)] {
    // The dialog lives on the service thread's stack only for the length of PrintFromPosition.
    GivenPosition dialog(cm);
    done(service_.queue.PrintFromPosition(id, dialog));
  });
}

std::optional<RunningJob> QueueServiceRoom::Job() {
  return events_.Running();
}

RoomStatus QueueServiceRoom::Status() const {
  RoomStatus status;
  status.online = service_.link.connected;
  status.jobState = JobStateWord(service_.printThread.Phase());
  const RasterPosition position = service_.link.rasterPosition;
  // A zero reply counts as no known raster position.
  status.rasterKnown = position.reply != 0;
  status.rasterX = position.x;
  status.rasterY = position.y;
  return status;
}

std::shared_ptr<EventStream> QueueServiceRoom::FollowEvents() {
  return events_.Follow();
}

bool QueueServiceRoom::RunAside(std::function<void()> task) {
  // fetch_add returns the count before this task. With a limit of 8, counts 0 to 7 are accepted,
  // and a caller that sees 8 undoes its own increment and is refused. The count drops only after a
  // task has run, so it covers tasks both queued and running.
  if (waiting_.fetch_add(1) >= kMostRoomTasksWaiting) {
    --waiting_;
    return false;
  }
  worker_.Post([this, task = std::move(task)] {
    task();
    --waiting_;
  });
  return true;
}

bool QueueServiceRoom::DrawPreview(const PreviewAsk& ask,
                                   std::function<void(std::string png)> done) {
  return RunAside([this, ask, done = std::move(done)] {
    // The glyph source is made on first use and only on the room's thread, which is the only
    // thread that touches glyphs_.
    if (!glyphs_) glyphs_ = CreateSystemGlyphSource();
    // The error text is not passed on; the caller gets only the PNG bytes.
    std::string error;
    done(PreviewPng(ask, Settings(), PreparationServices{readerClock_, *glyphs_, silent_}, error));
  });
}

bool QueueServiceRoom::Reprint(int64_t jobId, std::function<void(ReprintAnswer)> done) {
  return RunAside([this, jobId, done = std::move(done)] {
    const std::optional<JobRow> job = journal_.Job(jobId);
    if (!job) {
      done(ReprintAnswer::kUnknownJob);
      return;
    }
    // One copy of the settings, so the work folder and the archive folder come from the same
    // snapshot.
    const PrintConfig settings = Settings();
    switch (ReprintJob(*job, settings.WORKPATH, ArchiveFolderInUse(settings)).outcome) {
      case ReprintOutcome::kAlreadyListed:
      case ReprintOutcome::kCopiedFromFile:
      case ReprintOutcome::kCopiedFromArchive:
        done(ReprintAnswer::kQueued);
        return;
      case ReprintOutcome::kArchiveDiffers:
      case ReprintOutcome::kGone:
        done(ReprintAnswer::kFileGone);
        return;
      case ReprintOutcome::kCopyFailed:
        // A failed copy breaks out to the kFailed answer below, as does any outcome value not
        // listed.
        break;
    }
    done(ReprintAnswer::kFailed);
  });
}

}  // namespace jetdesk
