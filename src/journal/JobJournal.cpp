/*
 * Keeps the print jobs in a SQLite table and answers the program's queries about them. Store owns
 * the one connection and every prepared statement, and its mutex turns serializes each public
 * call. Open yields a journal with no Store when the database cannot be opened or any statement
 * fails to prepare; every method then returns 0, false, null or an empty list. Rows come back
 * through RowAt in kJobColumns order. The writes that start, finish or abandon a job make their
 * commit wait for the disk when the write-ahead log is in use.
 */
#include "journal/JobJournal.h"

#include <algorithm>
#include <chrono>

#include "journal/JournalOpening.h"
#include "journal/JournalTexts.h"
#include "journal/Sqlite.h"
#include "platform/Mutex.h"
#include "platform/ProgramPaths.h"

namespace jetdesk {
namespace {

// The columns of a job row, in the order RowAt reads them.
constexpr std::string_view kJobColumns =
    "id, file_path, content_hash, file_bytes, file_mtime_ns, copies, start_cm, start_ms,"
    " bands_total, band_units, paper_m, bands_accepted, frames_sent, resends, dots_1, dots_2,"
    " dots_3, dots_4, end_ms, result, reason";

// A query of whole job rows; `rest` follows "FROM jobs".
std::string SelectJobs(std::string_view rest) {
  // For example, SelectJobs("WHERE id = ?1") gives "SELECT id, file_path, …, reason FROM jobs
  // WHERE id = ?1".
  return "SELECT " + std::string(kJobColumns) + " FROM jobs " + std::string(rest);
}

// Reads by a running index, so the order here must match kJobColumns exactly; a column added to
// one must go in at the same place in the other.
JobRow RowAt(const SqliteStatement& row) {
  JobRow job;
  int column = 0;
  job.id = row.Int(column++);
  job.job.filePath = row.Text(column++);
  job.job.contentHash = row.Text(column++);
  job.job.fileBytes = static_cast<uint64_t>(row.Int(column++));
  job.job.fileModifiedNs = row.Int(column++);
  job.job.copies = static_cast<int32_t>(row.Int(column++));
  job.job.startCm = static_cast<float>(row.Real(column++));
  job.job.startedMs = row.Int(column++);
  job.job.bandsTotal = static_cast<int32_t>(row.Int(column++));
  job.job.bandHeightUnits = static_cast<int32_t>(row.Int(column++));
  job.job.paperM = row.Real(column++);
  job.progress.bandsAccepted = static_cast<int32_t>(row.Int(column++));
  job.progress.framesSent = static_cast<int32_t>(row.Int(column++));
  job.progress.resends = static_cast<int32_t>(row.Int(column++));
  // Reads one column per element of dots, dots_1 to dots_4 in order, which leaves column at
  // end_ms.
  for (int64_t& dots : job.progress.dots) dots = row.Int(column++);
  // A NULL end_ms, as for a running job, leaves endedMs empty; the index is stepped separately
  // from the read so it advances either way.
  if (!row.IsNull(column)) job.endedMs = row.Int(column);
  ++column;
  job.result = JobResultNamed(row.Text(column++));
  job.reason = row.Text(column++);
  return job;
}

// The progress columns, set from parameters 2 to 8 as BindProgress binds them.
constexpr std::string_view kSetProgress =
    "bands_accepted = ?2, frames_sent = ?3, resends = ?4,"
    " dots_1 = ?5, dots_2 = ?6, dots_3 = ?7, dots_4 = ?8";

// An update of the running job ?1: its progress and `moreSets`.
std::string UpdateRunningJob(std::string_view moreSets) {
  // The end_ms test keeps updates off finished jobs, so an unknown or finished id changes no row.
  // moreSets must open with a comma; UpdateRunningJob("") sets only the progress.
  return "UPDATE jobs SET " + std::string(kSetProgress) + std::string(moreSets) +
         " WHERE id = ?1 AND end_ms IS NULL";
}

// Binds the progress counts to parameters 2 to 8 of kSetProgress.
void BindProgress(SqliteStatement& statement, const JobProgress& progress) {
  // ?1 is the job id, which the caller binds; the counts fill ?2 to ?8, four of them for dots.
  int parameter = 2;
  statement.Bind(parameter++, int64_t{progress.bandsAccepted});
  statement.Bind(parameter++, int64_t{progress.framesSent});
  statement.Bind(parameter++, int64_t{progress.resends});
  for (const int64_t dots : progress.dots) statement.Bind(parameter++, dots);
}

// Sorts its own copy. An odd count gives the middle value and an even count gives the mean of the
// two middle ones; for example, {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives 2.5. It needs at least
// one value, which MeasuredPace checks before calling.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

// Everything the journal needs of its database; a journal keeps one only when every statement
// prepared.
struct JobJournal::Store {
  explicit Store(OpenedJournalDatabase opened);
  // Why a statement did not compile (the file's tables are not what they should be); empty
  // when every one did.
  std::string NotReadyReason() const EXCLUDES(turns);
  // True when `code` is `expected`; otherwise keeps SQLite's words for LastError.
  bool Succeeded(int code, int expected) REQUIRES(turns);
  // Rows changed by the last statement.
  int64_t Changes() const REQUIRES(turns) { return sqlite3_changes64(db.get()); }

  // One call at a time: the connection and its statements are not shared between threads.
  mutable Mutex turns;
  SqliteDb db GUARDED_BY(turns);  // the journal; closed after every statement below is released
  // Set once at construction and read without the lock.
  bool walMode = false;           // see OpenedJournalDatabase
  std::string lastError GUARDED_BY(turns);       // see JobJournal::LastError
  SqliteStatement syncToDisk GUARDED_BY(turns);  // commits wait for the disk
  SqliteStatement syncLazily GUARDED_BY(turns);  // commits go to the log only
  SqliteStatement begin GUARDED_BY(turns);
  SqliteStatement commit GUARDED_BY(turns);
  SqliteStatement rollback GUARDED_BY(turns);
  SqliteStatement insertJob GUARDED_BY(turns);
  SqliteStatement recordProgress GUARDED_BY(turns);
  SqliteStatement finishJob GUARDED_BY(turns);
  SqliteStatement selectRunning GUARDED_BY(turns);
  SqliteStatement abandonRunning GUARDED_BY(turns);
  SqliteStatement history GUARDED_BY(turns);
  SqliteStatement latestCompleted GUARDED_BY(turns);
  SqliteStatement jobById GUARDED_BY(turns);
  SqliteStatement recentCompleted GUARDED_BY(turns);
  SqliteStatement dailyTotals GUARDED_BY(turns);
};

// Each statement is prepared here against the connection. One that fails is left unprepared for
// NotReadyReason to find, and construction still completes. The history query skips the name test
// when ?2 is NULL and compares lowercased names; ties in start time put the higher id first.
JobJournal::Store::Store(OpenedJournalDatabase opened)
    : db(std::move(opened.db)),
      walMode(opened.walMode),
      syncToDisk(db.get(), "PRAGMA synchronous = FULL"),
      syncLazily(db.get(), "PRAGMA synchronous = NORMAL"),
      begin(db.get(), "BEGIN IMMEDIATE"),
      commit(db.get(), "COMMIT"),
      rollback(db.get(), "ROLLBACK"),
      insertJob(db.get(),
                "INSERT INTO jobs (file_path, file_name, content_hash, file_bytes, file_mtime_ns,"
                " copies, start_cm, start_ms, bands_total, band_units, paper_m)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
      recordProgress(db.get(), UpdateRunningJob("")),
      finishJob(db.get(), UpdateRunningJob(", end_ms = ?9, result = ?10, reason = ?11")),
      selectRunning(db.get(), SelectJobs("WHERE end_ms IS NULL ORDER BY id")),
      abandonRunning(db.get(),
                     "UPDATE jobs SET end_ms = ?1, result = ?2, reason = ?3 WHERE end_ms IS NULL"),
      history(db.get(), SelectJobs("WHERE start_ms >= ?1"
                                   " AND (?2 IS NULL OR lower(file_name) GLOB lower(?2))"
                                   " ORDER BY start_ms DESC, id DESC LIMIT ?3")),
      latestCompleted(db.get(),
                      SelectJobs("WHERE content_hash = ?1"
                                 " AND result = ?2 AND end_ms >= ?3 ORDER BY end_ms DESC LIMIT 1")),
      jobById(db.get(), SelectJobs("WHERE id = ?1")),
      recentCompleted(db.get(),
                      "SELECT end_ms - start_ms, paper_m, bands_total FROM jobs"
                      " WHERE end_ms IS NOT NULL AND result = ?1 AND paper_m > 0"
                      " AND bands_total > 0 ORDER BY end_ms DESC LIMIT ?2"),
      dailyTotals(db.get(),
                  "SELECT date(start_ms / 1000, 'unixepoch', 'localtime') AS day, count(*),"
                  " total(CASE WHEN bands_total > 0"
                  "  THEN paper_m * min(bands_accepted, bands_total) / bands_total END),"
                  " sum(dots_1), sum(dots_2), sum(dots_3), sum(dots_4)"
                  " FROM jobs WHERE start_ms >= ?1 AND start_ms < ?2 GROUP BY day ORDER BY day") {}

// Checks the statements in this order and returns the first failure's words. A statement added to
// Store must also be added to this list, or it will not be checked.
std::string JobJournal::Store::NotReadyReason() const {
  const MutexLock lock(turns);
  for (const SqliteStatement* statement :
       {&syncToDisk, &syncLazily, &begin, &commit, &rollback, &insertJob, &recordProgress,
        &finishJob, &selectRunning, &abandonRunning, &history, &latestCompleted, &jobById,
        &recentCompleted, &dailyTotals}) {
    if (!statement->Prepared()) return statement->PrepareError();
  }
  return {};
}

bool JobJournal::Store::Succeeded(int code, int expected) {
  // Success leaves lastError as it was, so it always holds the most recent failure's words.
  if (code == expected) return true;
  lastError = LastErrorOf(db.get());
  return false;
}

namespace {

// Commits made while it lives wait until the log is on the disk. Only needed with the
// write-ahead log; without it every commit waits anyway.
class DiskSyncedCommits {
 public:
  DiskSyncedCommits(SqliteStatement& toDisk, SqliteStatement& lazily, bool walMode)
      : lazily_(walMode ? &lazily : nullptr) {
    if (lazily_ != nullptr) toDisk.Run();
  }
  ~DiskSyncedCommits() {
    if (lazily_ != nullptr) lazily_->Run();
  }
  DiskSyncedCommits(const DiskSyncedCommits&) = delete;
  DiskSyncedCommits& operator=(const DiskSyncedCommits&) = delete;

 private:
  SqliteStatement* lazily_;  // restores lazy commits at the end; null without the log
};

}  // namespace

JobJournal JobJournal::Open(const std::filesystem::path& path, int64_t nowMs) {
  OpenedJournalDatabase opened = OpenJournalDatabase(path, nowMs);
  // Not recording; the caller still gets the opening notice.
  if (opened.db == nullptr) return JobJournal(nullptr, std::move(opened.notice));
  // Taken before opened is moved into Store.
  std::string notice = std::move(opened.notice);
  auto store = std::make_unique<Store>(std::move(opened));
  const std::string why = store->NotReadyReason();
  // The Store made here is dropped with this return, which closes the connection. The notice tells
  // both what opening said and why nothing will be recorded.
  if (!why.empty()) return JobJournal(nullptr, AndThen(notice, NotRecordingNotice(path, why)));
  return JobJournal(std::move(store), std::move(notice));
}

JobJournal::JobJournal() = default;
JobJournal::JobJournal(std::unique_ptr<Store> store, std::string openNotice)
    : store_(std::move(store)), openNotice_(std::move(openNotice)) {}
// Defined here, where Store is a complete type, because unique_ptr needs that to delete it. A
// moved-from journal has no Store, so it stops recording.
JobJournal::~JobJournal() = default;
JobJournal::JobJournal(JobJournal&&) noexcept = default;
JobJournal& JobJournal::operator=(JobJournal&&) noexcept = default;

bool JobJournal::Recording() const {
  return store_ != nullptr;
}

// Empty when not recording; otherwise the words of the most recent failed statement.
std::string JobJournal::LastError() const {
  if (store_ == nullptr) return {};
  const MutexLock lock(store_->turns);
  return store_->lastError;
}

// Returns the new row's id, or 0 when not recording or when the insert fails.
int64_t JobJournal::BeginJob(const JobStart& job) {
  if (store_ == nullptr) return 0;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  const DiskSyncedCommits synced(s.syncToDisk, s.syncLazily, s.walMode);
  // file_name is stored apart from the path, so the history's name pattern matches the file's name
  // and not its folders.
  s.insertJob.Bind(1, job.filePath)
      .Bind(2, FileNameOf(job.filePath))
      .Bind(3, job.contentHash)
      .Bind(4, static_cast<int64_t>(job.fileBytes))
      .Bind(5, job.fileModifiedNs)
      .Bind(6, int64_t{job.copies})
      .Bind(7, static_cast<double>(job.startCm))
      .Bind(8, job.startedMs)
      .Bind(9, int64_t{job.bandsTotal})
      .Bind(10, int64_t{job.bandHeightUnits})
      .Bind(11, job.paperM);
  if (!s.Succeeded(s.insertJob.Run(), SQLITE_DONE)) return 0;
  // Read under the same lock, so no other insert through this journal can come in between.
  return sqlite3_last_insert_rowid(s.db.get());
}

// Progress is written without the disk sync, unlike starting and finishing. Returns true only when
// exactly one running job with this id was updated.
bool JobJournal::RecordProgress(int64_t id, const JobProgress& progress) {
  if (store_ == nullptr) return false;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  s.recordProgress.Bind(1, id);
  BindProgress(s.recordProgress, progress);
  return s.Succeeded(s.recordProgress.Run(), SQLITE_DONE) && s.Changes() == 1;
}

bool JobJournal::FinishJob(int64_t id, JobResult result, std::string_view reason, int64_t endedMs,
                           const JobProgress& final) {
  if (store_ == nullptr) return false;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  const DiskSyncedCommits synced(s.syncToDisk, s.syncLazily, s.walMode);
  s.finishJob.Bind(1, id);
  BindProgress(s.finishJob, final);
  // Parameters 2 to 8 hold the final counts from BindProgress; 9 to 11 close the job.
  s.finishJob.Bind(9, endedMs).Bind(10, JobResultName(result)).Bind(11, reason);
  // Changes() is 1 only for a job still running, so finishing the same id twice returns false the
  // second time.
  return s.Succeeded(s.finishJob.Run(), SQLITE_DONE) && s.Changes() == 1;
}

// Ends every job still running as kAbandoned at nowMs and returns those jobs as they now stand;
// any failure rolls back and returns an empty list.
std::vector<JobRow> JobJournal::AbandonUnfinished(int64_t nowMs) {
  std::vector<JobRow> abandoned;
  if (store_ == nullptr) return abandoned;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  const DiskSyncedCommits synced(s.syncToDisk, s.syncLazily, s.walMode);
  // One transaction, so no job can start between the reading and the ending.
  if (!s.Succeeded(s.begin.Run(), SQLITE_DONE)) return abandoned;
  const int read = s.selectRunning.ForEachRow(
      [&](const SqliteStatement& row) { abandoned.push_back(RowAt(row)); });
  s.abandonRunning.Bind(1, nowMs)
      .Bind(2, JobResultName(JobResult::kAbandoned))
      .Bind(3, std::string_view(kAbandonedReason));
  // Short-circuit order: a failed read skips the update, and a failed update skips the commit;
  // each of these cases ends in the rollback.
  if (!s.Succeeded(read, SQLITE_DONE) || !s.Succeeded(s.abandonRunning.Run(), SQLITE_DONE) ||
      !s.Succeeded(s.commit.Run(), SQLITE_DONE)) {
    s.rollback.Run();
    return {};
  }
  // The rows were read before the update, so their end fields are set here to what was written
  // instead of being read again.
  for (JobRow& job : abandoned) {
    job.endedMs = nowMs;
    job.result = JobResult::kAbandoned;
    job.reason = kAbandonedReason;
  }
  return abandoned;
}

// An empty namePattern binds NULL, which the query takes as no name filter. A failed step empties
// the list, so a failure looks like no jobs found, and LastError has the words.
std::vector<JobRow> JobJournal::History(const HistoryFilter& filter) const {
  std::vector<JobRow> jobs;
  if (store_ == nullptr) return jobs;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  s.history.Bind(1, filter.sinceMs);
  if (filter.namePattern.empty()) {
    s.history.BindNull(2);
  } else {
    s.history.Bind(2, filter.namePattern);
  }
  s.history.Bind(3, int64_t{filter.limit});
  const int code =
      s.history.ForEachRow([&](const SqliteStatement& row) { jobs.push_back(RowAt(row)); });
  if (!s.Succeeded(code, SQLITE_DONE)) jobs.clear();
  return jobs;
}

// The newest job with this content hash that completed at or after sinceMs; LIMIT 1 means the
// callback runs at most once.
std::optional<JobRow> JobJournal::LatestCompleted(std::string_view contentHash,
                                                  int64_t sinceMs) const {
  std::optional<JobRow> found;
  if (store_ == nullptr) return found;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  s.latestCompleted.Bind(1, contentHash)
      .Bind(2, JobResultName(JobResult::kCompleted))
      .Bind(3, sinceMs);
  const int code =
      s.latestCompleted.ForEachRow([&](const SqliteStatement& row) { found = RowAt(row); });
  if (!s.Succeeded(code, SQLITE_DONE)) found.reset();
  return found;
}

// Null when no job has this id, when not recording, or when the read fails.
std::optional<JobRow> JobJournal::Job(int64_t id) const {
  std::optional<JobRow> found;
  if (store_ == nullptr) return found;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  s.jobById.Bind(1, id);
  const int code = s.jobById.ForEachRow([&](const SqliteStatement& row) { found = RowAt(row); });
  if (!s.Succeeded(code, SQLITE_DONE)) found.reset();
  return found;
}

// Looks at the last lastJobs completed jobs with paper and bands above zero, so neither division
// is by zero. Gives the median ms per metre, the median ms per band, and how many jobs it used.
// For example, one job of 60000 ms over 2 m and 10 bands gives 30000 ms per metre and 6000 ms per
// band. Null when no job qualifies.
std::optional<JobPace> JobJournal::MeasuredPace(int32_t lastJobs) const {
  if (store_ == nullptr) return std::nullopt;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  std::vector<double> msPerMetre;
  std::vector<double> msPerBand;
  s.recentCompleted.Bind(1, JobResultName(JobResult::kCompleted)).Bind(2, int64_t{lastJobs});
  const int code = s.recentCompleted.ForEachRow([&](const SqliteStatement& row) {
    const auto ms = static_cast<double>(row.Int(0));
    msPerMetre.push_back(ms / row.Real(1));
    msPerBand.push_back(ms / static_cast<double>(row.Int(2)));
  });
  if (!s.Succeeded(code, SQLITE_DONE) || msPerMetre.empty()) return std::nullopt;
  return JobPace{Median(msPerMetre), Median(msPerBand), static_cast<int32_t>(msPerMetre.size())};
}

// Totals per local day for jobs started in [fromMs, toMs), keyed by the date text that SQLite's
// date() makes; days without jobs get no entry. Paper counts only the printed share, with accepted
// bands capped at the total; for example, 10 m with 30 of 40 bands accepted adds 7.5 m.
std::vector<DayTotals> JobJournal::DailyTotals(int64_t fromMs, int64_t toMs) const {
  std::vector<DayTotals> days;
  if (store_ == nullptr) return days;
  Store& s = *store_;
  const MutexLock lock(s.turns);
  s.dailyTotals.Bind(1, fromMs).Bind(2, toMs);
  const int code = s.dailyTotals.ForEachRow([&](const SqliteStatement& row) {
    DayTotals day;
    day.day = row.Text(0);
    day.jobs = static_cast<int32_t>(row.Int(1));
    day.paperM = row.Real(2);
    for (size_t i = 0; i < day.dots.size(); ++i) {
      // The dot sums follow day, count and paper, so they start at column 3.
      day.dots[i] = row.Int(3 + static_cast<int>(i));
    }
    days.push_back(std::move(day));
  });
  if (!s.Succeeded(code, SQLITE_DONE)) days.clear();
  return days;
}

// Wall-clock ms since the epoch, the same measure as start_ms and end_ms.
int64_t EpochMsNow() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace jetdesk
