#pragma once
// The print service's record of its jobs: the job in hand (what it prints, how far the
// plotter has taken it) and its row in the job journal, from the hand-over to the end.
//
// Two journal connections, so the print thread never waits on the caller's thread: the
// caller's thread begins each job (before the hand-over) and reads the journal; the print
// thread records progress and the end. A journal that cannot be used records nothing and
// the jobs are followed all the same (a job ended early still tells where to resume).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "journal/JobJournal.h"
#include "journal/JobRecord.h"
#include "link/PrintThread.h"
#include "platform/Mutex.h"
#include "queue/JobEndReport.h"
#include "raster/DotCount.h"

namespace jetdesk {

class JobRecorder {
 public:
  // Opens the journal at `path`; `nowMs` (ms since the epoch) dates a damaged file set
  // aside. Returns the journal's notice for the log; empty when it opened as it was.
  std::string Open(const std::filesystem::path& path, int64_t nowMs);
  // Open has been called: jobs are followed from now on.
  bool Active() const { return active_; }
  // The caller's connection: start-up, duplicates, history.
  JobJournal& Journal() { return callerJournal_; }
  // Jobs are written to the journal.
  bool Recording() const { return callerJournal_.Recording(); }

  // Caller's thread, just before the hand-over: the job of `start` begins; `inHand` says
  // where it starts and how far it could resume.
  void JobStarting(const JobStart& start, const PrintingJob& inHand);
  // Print thread: the plotter accepted a frame carrying `frameDots`.
  void FrameAccepted(const JobTransfer& transfer, const DotCounts& frameDots);
  // Print thread: the job in hand ends as `end` says; records it and lets it go. Nothing
  // when no job is in hand.
  std::optional<EndedJob> JobEnded(const JobEnd& end, const QueueSideOfEnd& queue);
  // The content hash of the job that started last; empty when unknown.
  std::string LastJobHash() const;

 private:
  struct Job {
    int64_t id = 0;        // the journal's row; 0 when not recorded
    JobStart start;        // as recorded at the start
    PrintingJob inHand;    // what its end needs
    JobProgress progress;  // how far it got
  };

  bool active_ = false;
  JobJournal callerJournal_;  // the caller's thread's connection
  JobJournal printJournal_;   // the print thread's connection
  mutable Mutex mutex_;       // guards job_ and lastHash_ (never held over the journal)
  std::optional<Job> job_ GUARDED_BY(mutex_);  // the job in hand
  std::string lastHash_ GUARDED_BY(mutex_);    // content hash of the job that started last
};

}  // namespace jetdesk
