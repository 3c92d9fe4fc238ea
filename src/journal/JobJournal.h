#pragma once
// The job journal: one row per print job in an SQLite file, written by the print service
// as jobs start, progress and end, and read by the window for its history, for duplicate
// warnings, for time estimates and for daily totals.
//
// Nothing here may stop printing. Opening never fails: a journal that cannot be used
// records nothing and says why (OpenNotice), and every operation on it does nothing.
//
// Durability: a job's first and last writes reach the disk before they return, so a job
// that began or ended survives a power failure; progress is written without waiting for
// the disk (tens of microseconds), so after a power failure a job may show fewer
// bands than it reached, never more. A killed program loses nothing it committed, and the
// file is never left damaged.
//
// An object may be shared between threads (calls take turns); give a thread that must not
// wait, such as the print thread, an object of its own: the file takes readers and a writer
// at once, from any number of objects and programs.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JobRecord.h"

namespace jetdesk {

// Which jobs History returns.
struct HistoryFilter {
  int64_t sinceMs = 0;      // jobs started at or after this, ms since the epoch
  std::string namePattern;  // glob on the file name (*, ?, [...]), any case; empty: all
  int32_t limit = 100;      // most jobs returned
};

// How fast recent jobs printed, for estimating how long a job will take.
struct JobPace {
  double msPerMetre = 0;  // median time per metre of paper, ms
  double msPerBand = 0;   // median time per band, ms
  int32_t jobs = 0;       // completed jobs the medians come from
};

// What one local calendar day's jobs used.
struct DayTotals {
  std::string day;    // local date, "YYYY-MM-DD"
  int32_t jobs = 0;   // jobs started that day, whatever their result
  double paperM = 0;  // paper printed, metres: each job's paper in the share of bands accepted
  DotCounts dots{};   // dots fired per cartridge
};

class JobJournal {
 public:
  // Opens the journal at `path` (see OpenJournalDatabase for what is done with a damaged
  // file; `nowMs` dates a file set aside, ms since the epoch). Never fails: the result
  // records nothing when the file cannot be used, and OpenNotice says why. Reads only the
  // file's header and schema, however long the journal; every page is read only when a log
  // is found beside it (after a run that did not close it, or while another has it open).
  static JobJournal Open(const std::filesystem::path& path, int64_t nowMs);

  // A journal that records nothing.
  JobJournal();
  ~JobJournal();
  JobJournal(JobJournal&&) noexcept;
  JobJournal& operator=(JobJournal&&) noexcept;

  // True when jobs are being recorded.
  bool Recording() const;
  // For the log, once: a damaged file set aside, or why nothing is recorded; empty when
  // the journal opened as it was.
  const std::string& OpenNotice() const { return openNotice_; }
  // SQLite's words for the last operation that failed; empty when none has.
  std::string LastError() const;

  // Records a job that starts now. Returns its id, or 0 when nothing was recorded.
  int64_t BeginJob(const JobStart& job);
  // Records how far a running job has got; cheap enough to call after every accepted band.
  // False when nothing was written (no such running job, or a failure).
  bool RecordProgress(int64_t id, const JobProgress& progress);
  // Records the end of a running job with its final counts. False when nothing was written
  // (no such running job: unknown or already ended, or a failure).
  bool FinishJob(int64_t id, JobResult result, std::string_view reason, int64_t endedMs,
                 const JobProgress& final);
  // At start-up, before the first job: every job still running was left by a run that
  // ended without finishing it. Each is ended as abandoned at `nowMs` (ms since the epoch)
  // with kAbandonedReason, and returned as now recorded, oldest first, so the caller can
  // offer to resume those whose file is unchanged. Only the program that prints may call
  // it, since it ends whatever is running.
  std::vector<JobRow> AbandonUnfinished(int64_t nowMs);

  // Jobs matching `filter`, newest start first.
  std::vector<JobRow> History(const HistoryFilter& filter) const;
  // Job `id`; nothing when the journal has no such job.
  std::optional<JobRow> Job(int64_t id) const;
  // The job that last completed printing a file with this content, ending at or after
  // `sinceMs`; nothing when there is none.
  std::optional<JobRow> LatestCompleted(std::string_view contentHash, int64_t sinceMs) const;
  // The pace of the last `lastJobs` completed jobs that had paper and bands; nothing when
  // there are none.
  std::optional<JobPace> MeasuredPace(int32_t lastJobs) const;
  // Totals per local day of the jobs started in [fromMs, toMs), earliest day first; days
  // without jobs are left out.
  std::vector<DayTotals> DailyTotals(int64_t fromMs, int64_t toMs) const;

 private:
  struct Store;
  JobJournal(std::unique_ptr<Store> store, std::string openNotice);

  std::unique_ptr<Store> store_;  // null when nothing is recorded
  std::string openNotice_;        // see OpenNotice
};

// The time the journal records: the system's calendar clock, ms since the epoch.
int64_t EpochMsNow();

}  // namespace jetdesk
