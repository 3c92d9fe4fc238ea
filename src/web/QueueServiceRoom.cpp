#include "web/QueueServiceRoom.h"

namespace jetdesk {

QueueServiceRoom::QueueServiceRoom(QueueService& service, const std::filesystem::path& journalPath)
    : service_(service),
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

}  // namespace jetdesk
