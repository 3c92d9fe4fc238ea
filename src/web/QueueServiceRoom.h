#pragma once
// The print room of a running QueueService: its queue and work folder, and the job journal
// read through an object of the web server's own (so it never waits on the print thread's).

#include <filesystem>
#include <functional>

#include "queue/QueueService.h"
#include "web/PrintRoom.h"

namespace jetdesk {

class QueueServiceRoom final : public PrintRoom {
 public:
  // Runs a task on the service's thread soon (the window's queued call, serve's loop).
  using ServiceThread = std::function<void(std::function<void()> task)>;

  // `service` must outlive the room; `journalPath` empty: no journal.
  QueueServiceRoom(QueueService& service, const std::filesystem::path& journalPath,
                   ServiceThread serviceThread);

  std::vector<QueueRow> QueueListing() const override;
  std::string WorkFolder() const override;
  std::vector<JobRow> History(const HistoryFilter& filter) const override;
  std::vector<DayTotals> DailyTotals(int64_t fromMs, int64_t toMs) const override;
  void Command(EntryCommand command, EntryId id) override;

 private:
  QueueService& service_;
  ServiceThread serviceThread_;  // where commands run
  JobJournal journal_;           // read only, by the web server's thread
  std::string workFolder_;       // the work folder when the room was made (the configuration
                                 // belongs to the service's thread)
};

}  // namespace jetdesk
