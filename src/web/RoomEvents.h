#pragma once
// What happens in the print room, as the web page follows it: the queue's row events in
// their order, the running job's progress and its end. It observes the print service; it
// keeps the queue's rows and the running job for the API and publishes the events on the
// hub. It never calls back into the queue, so it may be told with the queue's rows locked.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/PrintThread.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "queue/JobEndReport.h"
#include "queue/QueueObserver.h"
#include "queue/RowEvents.h"
#include "web/EventHub.h"

namespace jetdesk {

// The job the plotter prints now.
struct RunningJob {
  EntryId id = EntryId::kNone;  // its queue entry; kNone until the queue has said
  std::string file;             // the plot file
  int32_t bandsAccepted = 0;    // bands the plotter accepted
  int32_t bands = 0;            // bands of the job, label margin included
  int32_t frames = 0;           // frames sent, the leader's and resends included
  int32_t percent = 0;          // of the job's frames, as the progress bar shows it
  double elapsedS = 0;          // since it was handed to the print thread, seconds
  std::optional<double> leftS;  // still to go at the pace so far, seconds; none before the
                                // first band is accepted
};

// {"id", "file", "bandsAccepted", "bands", "frames", "percent", "elapsedS", "leftS"}; null
// for none.
OrderedJson RunningJobJson(const std::optional<RunningJob>& job);

class RoomEvents final : public QueueObserver {
 public:
  // Times jobs on `clock`; publishes on `hub`; follows the queue from `rows` (its rows
  // when the feed starts, taken on the service's thread).
  RoomEvents(Clock& clock, EventHub& hub, std::vector<QueueRow> rows);

  // QueueObserver. Row events and the job's start and end come on the service's thread,
  // in the queue's order; the progress from the print thread.
  void RowChanged(const RowEvent& event) override;
  void JobStarting(EntryId id, const QueueEntry& entry, const JobGeometry& geometry) override;
  void FrameAccepted(const JobTransfer& transfer) override;
  void ProgressChanged(int32_t percent) override;
  void JobFinished(EntryId id, const EndedJob& job) override;

  // A new follower: its stream starts with the hello event (the queue's rows as the feed
  // has published them, and the running job), then every event after them. Any thread.
  std::shared_ptr<EventStream> Follow();
  // The queue's rows as the feed has published them. Any thread.
  std::vector<QueueRow> Rows();
  // The running job; none when the plotter prints nothing.
  std::optional<RunningJob> Running();

 private:
  struct Job {
    EntryId id = EntryId::kNone;  // its entry
    std::string file;             // the plot file
    int32_t bands = 0;            // bands in all
    JobTransfer transfer;         // how far it got
    int32_t percent = 0;          // progress bar
    uint64_t startedMs = 0;       // handed over, Clock ms
  };
  // The running job now.
  std::optional<RunningJob> RunningLocked() REQUIRES(jobMutex_);
  void PublishProgress() EXCLUDES(jobMutex_);

  Clock& clock_;
  EventHub& hub_;
  Mutex jobMutex_;                                // guards job_
  std::optional<Job> job_ GUARDED_BY(jobMutex_);  // the job in hand
  // Taken before the hub's lock: a row is applied and published as one step, so a new
  // follower's hello holds either both or neither.
  Mutex rowMutex_;
  std::vector<QueueRow> rows_ GUARDED_BY(rowMutex_);  // the queue, as published
};

}  // namespace jetdesk
