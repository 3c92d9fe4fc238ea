#include "web/QueueServiceRoom.h"

#include <algorithm>
#include <limits>

#include "config/ArchiveSetting.h"
#include "queue/Reprint.h"
#include "web/WebApi.h"

namespace jetdesk {
namespace {

// The status bar's slots the web page shows, in the panes' order.
constexpr StatusSlot kShownSlots[] = {StatusSlot::kConnection, StatusSlot::kJobState,
                                      StatusSlot::kRasterPosition, StatusSlot::kRunState};

std::string JobStateWord(const std::string& text) {
  if (text == kPrintingText) return "printing";
  if (text == kEndedText) return "ended";
  return "waiting";
}

// The position dialog of a command from the web page: "打印" with the position given.
class GivenPosition final : public PositionDialog {
 public:
  explicit GivenPosition(float cm) : cm_(cm) {}
  bool Run(float& cm, const std::function<void(float)>&) override {
    cm = cm_;
    return true;
  }

 private:
  float cm_;  // centimetres
};

}  // namespace

QueueServiceRoom::QueueServiceRoom(QueueService& service, const std::filesystem::path& journalPath,
                                   ServiceThread serviceThread, RoomEvents& events, EventHub& hub)
    : service_(service),
      serviceThread_(std::move(serviceThread)),
      events_(events),
      hub_(hub),
      journal_(journalPath.empty() ? JobJournal() : JobJournal::Open(journalPath, EpochMsNow())),
      workFolder_(service.WorkDirectory()),
      archiveFolder_(ArchiveFolderInUse(service.Settings())),
      config_(service.Settings()) {}

std::vector<QueueRow> QueueServiceRoom::QueueListing() const {
  return service_.queue.Listing();
}

std::string QueueServiceRoom::WorkFolder() const {
  return workFolder_;
}

std::vector<JobRow> QueueServiceRoom::History(const HistoryFilter& filter) const {
  std::lock_guard lock(journalMutex_);
  return journal_.History(filter);
}

std::vector<DayTotals> QueueServiceRoom::DailyTotals(int64_t fromMs, int64_t toMs) const {
  std::lock_guard lock(journalMutex_);
  return journal_.DailyTotals(fromMs, toMs);
}

void QueueServiceRoom::OnListedEntry(EntryId id, std::function<void(PrintQueue& queue)> task) {
  serviceThread_([this, id, task = std::move(task)] {
    PrintQueue& queue = service_.queue;
    // Checked here, on the service's thread: a cancel of an id no longer listed would
    // cancel whatever prints.
    const std::vector<QueueRow> rows = queue.Listing();
    const bool listed =
        std::any_of(rows.begin(), rows.end(), [id](const QueueRow& row) { return row.id == id; });
    if (listed) task(queue);
  });
}

void QueueServiceRoom::Command(EntryCommand command, EntryId id) {
  OnListedEntry(id, [command, id](PrintQueue& queue) {
    switch (command) {
      case EntryCommand::kPrint:
        queue.Print(id);
        break;
      case EntryCommand::kHold:
        queue.Cancel(id);
        break;
      case EntryCommand::kAddCopy:
        queue.AddCopy(id);
        break;
      case EntryCommand::kRemoveCopy:
        queue.RemoveCopy(id);
        break;
      case EntryCommand::kDelete:
        queue.Delete(std::vector<EntryId>{id});
        break;
    }
  });
}

void QueueServiceRoom::StartAt(EntryId id, float cm) {
  OnListedEntry(id, [id, cm](PrintQueue& queue) {
    GivenPosition dialog(cm);
    queue.PrintFromPosition(id, dialog);
  });
}

std::optional<RunningJob> QueueServiceRoom::Job() {
  return events_.Running();
}

RoomStatus QueueServiceRoom::Status() const {
  const StatusTexts& texts = service_.status;
  RoomStatus status;
  status.online = texts.Current(StatusSlot::kConnection) == kOnlineText;
  for (const StatusSlot slot : kShownSlots) {
    const std::string text = texts.Current(slot);
    if (text.empty()) continue;
    if (!status.plotterText.empty()) status.plotterText += "  ";
    status.plotterText += text;
  }
  status.jobState = JobStateWord(texts.Current(StatusSlot::kJobState));
  return status;
}

std::shared_ptr<EventStream> QueueServiceRoom::FollowEvents() {
  return hub_.Subscribe([this](uint64_t& sequence) {
    OrderedJson entries = OrderedJson::array();
    for (const QueueRow& row : service_.queue.Listing(sequence)) entries.push_back(EntryJson(row));
    OrderedJson hello;
    hello["queue"] = std::move(entries);
    hello["job"] = RunningJobJson(events_.Running());
    return EventText("hello", hello);
  });
}

bool QueueServiceRoom::RunAside(std::function<void()> task) {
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
    if (!glyphs_) glyphs_ = CreateSystemGlyphSource();
    std::string error;
    done(PreviewPng(ask, config_, PreparationServices{readerClock_, *glyphs_, silent_}, error));
  });
}

bool QueueServiceRoom::Reprint(int64_t jobId, std::function<void(ReprintAnswer)> done) {
  return RunAside([this, jobId, done = std::move(done)] {
    std::optional<JobRow> job;
    {
      // The journal has no lookup by number.
      std::lock_guard lock(journalMutex_);
      for (JobRow& row :
           journal_.History(HistoryFilter{0, {}, std::numeric_limits<int32_t>::max()})) {
        if (row.id == jobId) job = std::move(row);
      }
    }
    if (!job) {
      done(ReprintAnswer::kUnknownJob);
      return;
    }
    switch (ReprintJob(*job, workFolder_, archiveFolder_).outcome) {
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
        break;
    }
    done(ReprintAnswer::kFailed);
  });
}

}  // namespace jetdesk
