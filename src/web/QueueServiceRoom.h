#pragma once
// The print room of a running QueueService: its queue and work folder, the job journal
// read through an object of the web server's own (so it never waits on the print thread's),
// the events its owner feeds, and a thread of its own for pictures and reprints.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/SerialWorker.h"
#include "queue/QueueService.h"
#include "web/PrintRoom.h"

namespace jetdesk {

// Pictures and reprints waiting for the room's thread, at most; more are refused (503).
inline constexpr int kMostRoomTasksWaiting = 8;

class QueueServiceRoom final : public PrintRoom {
 public:
  // Runs a task on the service's thread soon (the window's queued call, serve's loop).
  using ServiceThread = std::function<void(std::function<void()> task)>;

  // `service`, `events` and `hub` must outlive the room; `journalPath` empty: no journal.
  // The settings pictures are drawn with and the folders are the service's now (they
  // belong to the service's thread).
  QueueServiceRoom(QueueService& service, const std::filesystem::path& journalPath,
                   ServiceThread serviceThread, RoomEvents& events, EventHub& hub);

  std::vector<QueueRow> QueueListing() const override;
  std::string WorkFolder() const override;
  std::vector<JobRow> History(const HistoryFilter& filter) const override;
  std::vector<DayTotals> DailyTotals(int64_t fromMs, int64_t toMs) const override;
  void Command(EntryCommand command, EntryId id) override;
  void StartAt(EntryId id, float cm) override;
  std::optional<RunningJob> Job() override;
  RoomStatus Status() const override;
  std::shared_ptr<EventStream> FollowEvents() override;
  bool DrawPreview(const PreviewAsk& ask, std::function<void(std::string png)> done) override;
  bool Reprint(int64_t jobId, std::function<void(ReprintAnswer)> done) override;

 private:
  // Runs `task` on the room's thread unless kMostRoomTasksWaiting wait already.
  bool RunAside(std::function<void()> task);
  // Runs `task` on the service's thread when entry `id` is still listed then.
  void OnListedEntry(EntryId id, std::function<void(PrintQueue& queue)> task);

  QueueService& service_;
  ServiceThread serviceThread_;      // where commands run
  RoomEvents& events_;               // the running job
  EventHub& hub_;                    // the followers
  mutable std::mutex journalMutex_;  // the journal is read by the server's and the room's thread
  JobJournal journal_;               // read only
  std::string workFolder_;           // the work folder when the room was made (the
                                     // configuration belongs to the service's thread)
  std::string archiveFolder_;        // the archive folder in use then; empty: none
  PrintConfig config_;               // the settings pictures are drawn with
  SystemClock readerClock_;          // waits of the plot-file reader on the room's thread
  SilentPrompt silent_;              // a picture shows no message
  std::unique_ptr<GlyphSource> glyphs_;  // label text, made and used on the room's thread
  std::atomic<int> waiting_{0};          // tasks on or for the room's thread
  SerialWorker worker_;                  // the room's thread; last, so it stops first
};

}  // namespace jetdesk
