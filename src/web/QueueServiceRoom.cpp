#include "web/QueueServiceRoom.h"

#include <algorithm>

namespace jetdesk {

QueueServiceRoom::QueueServiceRoom(QueueService& service, const std::filesystem::path& journalPath,
                                   ServiceThread serviceThread)
    : service_(service),
      serviceThread_(std::move(serviceThread)),
      journal_(journalPath.empty() ? JobJournal() : JobJournal::Open(journalPath, EpochMsNow())),
      workFolder_(service.WorkDirectory()) {}

std::vector<QueueRow> QueueServiceRoom::QueueListing() const {
  return service_.queue.Listing();
}

std::string QueueServiceRoom::WorkFolder() const {
  return workFolder_;
}

std::vector<JobRow> QueueServiceRoom::History(const HistoryFilter& filter) const {
  return journal_.History(filter);
}

std::vector<DayTotals> QueueServiceRoom::DailyTotals(int64_t fromMs, int64_t toMs) const {
  return journal_.DailyTotals(fromMs, toMs);
}

void QueueServiceRoom::Command(EntryCommand command, EntryId id) {
  serviceThread_([this, command, id] {
    PrintQueue& queue = service_.queue;
    // Checked here, on the service's thread: a cancel of an id no longer listed would
    // cancel whatever prints.
    const std::vector<QueueRow> rows = queue.Listing();
    const bool listed =
        std::any_of(rows.begin(), rows.end(), [id](const QueueRow& row) { return row.id == id; });
    if (!listed) return;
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

}  // namespace jetdesk
