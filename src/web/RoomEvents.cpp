/*
 * Keeps the web page's view of the print room in step with the queue service. Row events update a
 * copy of the queue's rows and are published on the hub under rowMutex_. Job start, accepted
 * frames and progress update the running job under jobMutex_, and progress is published only after
 * that lock is released. Running-job figures such as elapsed and remaining time are computed when
 * read.
 */
#include "web/RoomEvents.h"

#include "journal/JobRecord.h"
#include "web/WebApi.h"

namespace jetdesk {
namespace {

constexpr double kMsPerSecond = 1000.0;

// kChanged, and any value not listed, gives "entry-changed".
const char* RowEventName(RowEventKind kind) {
  switch (kind) {
    case RowEventKind::kInserted:
      return "entry-added";
    case RowEventKind::kRemoved:
      return "entry-removed";
    case RowEventKind::kMoved:
      return "entry-moved";
    case RowEventKind::kChanged:
      break;
  }
  return "entry-changed";
}

}  // namespace

// A missing estimate is written as JSON null rather than left out, so every key is always present.
OrderedJson RunningJobJson(const std::optional<RunningJob>& job) {
  if (!job) return nullptr;
  OrderedJson json;
  json["id"] = static_cast<uint64_t>(job->id);
  json["file"] = job->file;
  json["bandsAccepted"] = job->bandsAccepted;
  json["bands"] = job->bands;
  json["frames"] = job->frames;
  json["percent"] = job->percent;
  json["elapsedS"] = job->elapsedS;
  json["leftS"] = job->leftS ? OrderedJson(*job->leftS) : OrderedJson();
  return json;
}

RoomEvents::RoomEvents(Clock& clock, EventHub& hub, std::vector<QueueRow> rows)
    : clock_(clock), hub_(hub), rows_(std::move(rows)) {}

void RoomEvents::RowChanged(const RowEvent& event) {
  // The JSON is built before taking the lock. Applying the event and publishing it happen under
  // rowMutex_ together, so Follow's snapshot and the events after it line up.
  OrderedJson data;
  data["row"] = event.row;
  if (event.kind == RowEventKind::kMoved) data["fromRow"] = event.fromRow;
  data["entry"] = EntryJson(QueueRow{event.id, event.entry});
  MutexLock lock(rowMutex_);
  ApplyRowEvent(rows_, event);
  hub_.Publish(RowEventName(event.kind), data);
}

std::shared_ptr<EventStream> RoomEvents::Follow() {
  // The snapshot is taken and Subscribe is called while holding rowMutex_, so no row event can
  // fall between the hello and the stream. jobMutex_ is taken inside it through Running().
  MutexLock lock(rowMutex_);
  OrderedJson entries = OrderedJson::array();
  for (const QueueRow& row : rows_) entries.push_back(EntryJson(row));
  OrderedJson hello;
  hello["queue"] = std::move(entries);
  hello["job"] = RunningJobJson(Running());
  return hub_.Subscribe(EventText("hello", hello));
}

std::vector<QueueRow> RoomEvents::Rows() {
  MutexLock lock(rowMutex_);
  return rows_;
}

void RoomEvents::JobStarting(EntryId id, const QueueEntry& entry, const JobGeometry& geometry) {
  MutexLock lock(jobMutex_);
  // Replaces any previous job whole, so transfer and percent start again from zero.
  job_ = Job{};
  job_->id = id;
  job_->file = entry.path;
  job_->bands = geometry.bandCount;
  job_->startedMs = clock_.NowMs();
}

void RoomEvents::FrameAccepted(const JobTransfer& transfer) {
  {
    MutexLock lock(jobMutex_);
    // Frames that arrive with no job in hand are ignored and publish nothing.
    if (!job_) return;
    job_->transfer = transfer;
  }
  PublishProgress();
}

void RoomEvents::ProgressChanged(int32_t percent) {
  {
    MutexLock lock(jobMutex_);
    // 0 comes once the job has ended; its end follows from the service's thread.
    if (!job_ || percent == 0) return;
    job_->percent = percent;
  }
  PublishProgress();
}

void RoomEvents::JobFinished(EntryId id, const EndedJob& ended) {
  {
    MutexLock lock(jobMutex_);
    // The job is cleared before job-ended is published, so a later Running() or hello shows no
    // job.
    job_.reset();
  }
  OrderedJson data;
  data["id"] = static_cast<uint64_t>(id);
  data["file"] = ended.path;
  data["result"] = JobResultName(ended.result);
  data["bandsAccepted"] = ended.bandsAccepted;
  data["bands"] = ended.bandsTotal;
  hub_.Publish("job-ended", data);
}

std::optional<RunningJob> RoomEvents::Running() {
  MutexLock lock(jobMutex_);
  return RunningLocked();
}

std::optional<RunningJob> RoomEvents::RunningLocked() {
  if (!job_) return std::nullopt;
  RunningJob running;
  running.id = job_->id;
  running.file = job_->file;
  running.bandsAccepted = job_->transfer.bandsAccepted;
  running.bands = job_->bands;
  running.frames = job_->transfer.framesSent;
  running.percent = job_->percent;
  // Example: 30 s elapsed with 25 of 100 bands accepted leaves 75 bands, so leftS = 30 × 75 / 25 =
  // 90 s. max keeps the remainder from going below zero if accepted exceeds bands.
  running.elapsedS = static_cast<double>(clock_.NowMs() - job_->startedMs) / kMsPerSecond;
  if (running.bandsAccepted > 0) {
    const int32_t left = std::max(0, running.bands - running.bandsAccepted);
    running.leftS = running.elapsedS * left / running.bandsAccepted;
  }
  return running;
}

void RoomEvents::PublishProgress() {
  // A snapshot is taken under the lock and published after it is released, so the hub is never
  // called with jobMutex_ held.
  std::optional<RunningJob> running;
  {
    MutexLock lock(jobMutex_);
    running = RunningLocked();
  }
  if (running) hub_.Publish("job-progress", RunningJobJson(running));
}

}  // namespace jetdesk
