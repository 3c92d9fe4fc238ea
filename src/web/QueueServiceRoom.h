#pragma once
// The print room of a running QueueService: its queue as the room's feed has told it, the
// settings' folders, the job journal read on a thread of the room's own (so neither the
// web server's thread nor the print thread ever waits for it), commands run on the
// service's thread with their outcome given back, and pictures and reprints on the room's
// thread.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/Mutex.h"
#include "platform/SerialWorker.h"
#include "queue/QueueService.h"
#include "web/PrintRoom.h"

namespace jetdesk {

// Pictures, reprints and journal reads waiting for the room's thread, at most; more are
// refused (503).
inline constexpr int kMostRoomTasksWaiting = 8;

class QueueServiceRoom final : public PrintRoom, public QueueObserver {
 public:
  // `service` and `events` must outlive the room; `journalPath` empty: no journal.
  // Made on the service's thread; subscribes to the service until it goes.
  QueueServiceRoom(QueueService& service, const std::filesystem::path& journalPath,
                   RoomEvents& events);
  ~QueueServiceRoom() override;
  QueueServiceRoom(const QueueServiceRoom&) = delete;
  QueueServiceRoom& operator=(const QueueServiceRoom&) = delete;

  std::vector<QueueRow> QueueListing() const override;
  std::string WorkFolder() const override;
  bool History(const HistoryFilter& filter,
               std::function<void(std::vector<JobRow> jobs)> done) override;
  bool DailyTotals(int64_t fromMs, int64_t toMs,
                   std::function<void(std::vector<DayTotals> days)> done) override;
  void Command(EntryCommand command, EntryId id, CommandDone done) override;
  void StartAt(EntryId id, float cm, CommandDone done) override;
  std::optional<RunningJob> Job() override;
  RoomStatus Status() const override;
  std::shared_ptr<EventStream> FollowEvents() override;
  bool DrawPreview(const PreviewAsk& ask, std::function<void(std::string png)> done) override;
  bool Reprint(int64_t jobId, std::function<void(ReprintAnswer)> done) override;
  // Runs `task` on the room's thread unless kMostRoomTasksWaiting wait already.
  bool RunAside(std::function<void()> task) override;

  // QueueObserver, service's thread: the settings the next job takes.
  void SettingsChanged(const PrintConfig& settings) override;

 private:
  // The settings in force now, a copy.
  PrintConfig Settings() const EXCLUDES(settingsMutex_);

  QueueService& service_;
  RoomEvents& events_;  // the queue as told, the running job
  // The settings in force, which the service's thread writes: where uploads and reprints
  // go, what pictures are drawn with.
  mutable Mutex settingsMutex_;
  PrintConfig settings_ GUARDED_BY(settingsMutex_);
  // The room's thread only.
  JobJournal journal_;                   // read only
  SystemClock readerClock_;              // waits of the plot-file reader
  SilentPrompt silent_;                  // a picture shows no message
  std::unique_ptr<GlyphSource> glyphs_;  // label text, made and used on the room's thread
  std::atomic<int> waiting_{0};          // tasks on or for the room's thread
  SerialWorker worker_;                  // the room's thread; last, so it stops first
};

}  // namespace jetdesk
