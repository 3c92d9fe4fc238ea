/*
 * Follows each job from start to end and writes it to the journal. JobStarting begins the row on
 * the caller's connection, while FrameAccepted and JobEnded write on the print thread's
 * connection. The mutex guards only the in-memory job, so journal writes happen outside it.
 */
#include "queue/JobRecorder.h"

namespace jetdesk {

std::string JobRecorder::Open(const std::filesystem::path& path, int64_t nowMs) {
  callerJournal_ = JobJournal::Open(path, nowMs);
  // The first open made or mended the file; the second only joins it.
  printJournal_ = callerJournal_.Recording() ? JobJournal::Open(path, nowMs) : JobJournal();
  // This is set whether or not the journal opened, so jobs are followed even without one.
  active_ = true;
  return callerJournal_.OpenNotice();
}

void JobRecorder::JobStarting(const JobStart& start, const PrintingJob& inHand) {
  const int64_t id = callerJournal_.BeginJob(start);
  MutexLock lock(mutex_);
  job_ = Job{id, start, inHand, {}};
  lastHash_ = start.contentHash;
}

void JobRecorder::FrameAccepted(const JobTransfer& transfer, const DotCounts& frameDots) {
  int64_t id = 0;
  JobProgress progress;
  {
    MutexLock lock(mutex_);
    if (!job_) return;
    JobProgress& p = job_->progress;
    p.bandsAccepted = transfer.bandsAccepted;
    p.framesSent = transfer.framesSent;
    p.resends = transfer.resends;
    // Dots add up frame by frame. The band, frame and resend counts are the transfer's running
    // totals and are replaced instead. frameDots is indexed up to p.dots.size().
    for (size_t i = 0; i < p.dots.size(); ++i) p.dots[i] += frameDots[i];
    id = job_->id;
    progress = p;
  }
  if (id != 0) printJournal_.RecordProgress(id, progress);
}

std::optional<EndedJob> JobRecorder::JobEnded(const JobEnd& end, const QueueSideOfEnd& queue) {
  std::optional<Job> job;
  {
    MutexLock lock(mutex_);
    // Swapping empties job_, so a second end for the same job returns nothing and records nothing.
    job.swap(job_);
  }
  if (!job) return std::nullopt;
  JobProgress final = job->progress;
  final.bandsAccepted = end.transfer.bandsAccepted;
  final.framesSent = end.transfer.framesSent;
  final.resends = end.transfer.resends;
  const EndedJob finished = ReportJobEnd(job->inHand, end, queue);
  if (job->id != 0) {
    printJournal_.FinishJob(job->id, finished.result, finished.reason, EpochMsNow(), final);
  }
  return finished;
}

std::string JobRecorder::LastJobHash() const {
  MutexLock lock(mutex_);
  return lastHash_;
}

}  // namespace jetdesk
