#include "web/RoomEvents.h"

#include "journal/JobRecord.h"
#include "web/WebApi.h"

namespace jetdesk {
namespace {

constexpr double kMsPerSecond = 1000.0;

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

RoomEvents::RoomEvents(Clock& clock, EventHub& hub, uint64_t sequence)
    : clock_(clock), hub_(hub), nextSequence_(sequence + 1) {}

void RoomEvents::RowChanged(const RowEvent& event) {
  if (event.entry.status == EntryStatus::kPrinting && event.kind != RowEventKind::kRemoved) {
    std::lock_guard lock(jobMutex_);
    printingId_ = event.id;
    if (job_ && !job_->ended && job_->file == event.entry.path) job_->id = event.id;
  }
  // The print thread's events and the window's may arrive crossed: a follower applies them
  // in the queue's order or its rows go wrong.
  std::lock_guard lock(rowMutex_);
  if (event.sequence < nextSequence_) return;
  heldBack_.emplace(event.sequence, event);
  while (!heldBack_.empty() &&
         (heldBack_.begin()->first == nextSequence_ || heldBack_.size() > kMostHeldBackRowEvents)) {
    const RowEvent next = heldBack_.begin()->second;
    heldBack_.erase(heldBack_.begin());
    nextSequence_ = next.sequence + 1;
    PublishRow(next);
  }
}

void RoomEvents::PublishRow(const RowEvent& event) {
  OrderedJson data;
  data["row"] = event.row;
  if (event.kind == RowEventKind::kMoved) data["fromRow"] = event.fromRow;
  data["entry"] = EntryJson(QueueRow{event.id, event.entry});
  hub_.Publish(RowEventName(event.kind), data, event.sequence);
}

void RoomEvents::JobStarting(const std::string& path, int32_t bands) {
  std::lock_guard lock(jobMutex_);
  job_ = Job{};
  job_->file = path;
  job_->bands = bands;
  job_->startedMs = clock_.NowMs();
}

void RoomEvents::FrameAccepted(const JobTransfer& transfer) {
  {
    std::lock_guard lock(jobMutex_);
    if (!job_) return;
    job_->transfer = transfer;
  }
  PublishProgress();
}

void RoomEvents::ProgressChanged(int32_t percent) {
  {
    std::lock_guard lock(jobMutex_);
    if (!job_ || job_->ended) return;
    job_->percent = percent;
  }
  PublishProgress();
}

void RoomEvents::JobEnded() {
  std::lock_guard lock(jobMutex_);
  if (job_) job_->ended = true;
}

void RoomEvents::JobFinished(const EndedJob& ended) {
  EntryId id = EntryId::kNone;
  {
    std::lock_guard lock(jobMutex_);
    if (job_) id = job_->id != EntryId::kNone ? job_->id : printingId_;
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
  std::lock_guard lock(jobMutex_);
  return RunningLocked();
}

std::optional<RunningJob> RoomEvents::RunningLocked() {
  if (!job_ || job_->ended) return std::nullopt;
  RunningJob running;
  running.id = job_->id != EntryId::kNone ? job_->id : printingId_;
  running.file = job_->file;
  running.bandsAccepted = job_->transfer.bandsAccepted;
  running.bands = job_->bands;
  running.frames = job_->transfer.framesSent;
  running.percent = job_->percent;
  running.elapsedS = static_cast<double>(clock_.NowMs() - job_->startedMs) / kMsPerSecond;
  if (running.bandsAccepted > 0) {
    const int32_t left = std::max(0, running.bands - running.bandsAccepted);
    running.leftS = running.elapsedS * left / running.bandsAccepted;
  }
  return running;
}

void RoomEvents::PublishProgress() {
  std::optional<RunningJob> running;
  {
    std::lock_guard lock(jobMutex_);
    running = RunningLocked();
  }
  if (running) hub_.Publish("job-progress", RunningJobJson(running));
}

}  // namespace jetdesk
