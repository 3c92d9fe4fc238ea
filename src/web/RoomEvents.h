#pragma once
// What happens in the print room, as the web page follows it: the queue's row events in
// their order, the running job's progress and its end. The room's owner feeds it from the
// service's hooks (any thread); it keeps the running job for GET /job and publishes the
// events on the hub. It never calls back into the queue, so a hook may feed it with the
// queue's rows locked.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "link/PrintThread.h"
#include "platform/Clock.h"
#include "queue/JobEndReport.h"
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

// Row events the feed holds back waiting for an earlier one, at most; beyond, they go out
// as they are (a lost event must not stop the stream).
inline constexpr size_t kMostHeldBackRowEvents = 256;

class RoomEvents {
 public:
  // Times jobs on `clock`; publishes on `hub`. Row events after `sequence` (the queue's
  // sequence when the feed starts) are expected.
  RoomEvents(Clock& clock, EventHub& hub, uint64_t sequence);

  // The queue's row events, from either thread, published in their sequence.
  void RowChanged(const RowEvent& event);
  // A job of `path` with `bands` bands is handed over (rows locked: only the feed's own
  // lock is taken).
  void JobStarting(const std::string& path, int32_t bands);
  // Print thread: the plotter accepted a frame.
  void FrameAccepted(const JobTransfer& transfer);
  // Print thread: the progress bar's percent.
  void ProgressChanged(int32_t percent);
  // Print thread: the job's file has ended printing; GET /job shows none from now on.
  void JobEnded();
  // Print thread: the job ended so (with the journal open).
  void JobFinished(const EndedJob& job);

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
    bool ended = false;           // printing has ended; its end is still to be told
  };
  // The running job now, the lock held.
  std::optional<RunningJob> RunningLocked();
  void PublishProgress();
  void PublishRow(const RowEvent& event);

  Clock& clock_;
  EventHub& hub_;
  std::mutex jobMutex_;                    // guards job_ and printingId_
  std::optional<Job> job_;                 // the job in hand
  EntryId printingId_ = EntryId::kNone;    // the entry last seen printing
  std::mutex rowMutex_;                    // guards the two below
  uint64_t nextSequence_;                  // the row event published next
  std::map<uint64_t, RowEvent> heldBack_;  // arrived before an earlier one
};

}  // namespace jetdesk
