// The journal's rows through a job's life, a run killed mid-job, two programs on one file,
// and the queries the window asks.

#include "journal/JobJournal.h"

#include <gtest/gtest.h>

#include <thread>

#include "JournalTestSupport.h"
#include "journal/JournalTexts.h"
#include "journal/ResumePosition.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;
using test::SampleJob;
using test::UtcMs;

// Every job time in this file is an offset from this instant, 15:30 UTC on 1 March 2024, so the
// order of jobs and the day boundaries can be read off the offsets.
const int64_t kNow = UtcMs(2024, 3, 1, 15, 30);
constexpr int64_t kMinuteMs = 60'000;
constexpr int64_t kHourMs = 60 * kMinuteMs;

// Each test gets a fresh temporary folder and a journal opened in it at kNow. The fields must stay
// in this order because each one is built from the one declared before it.
class JobJournalTest : public ::testing::Test {
 protected:
  // A job that ran from its start for `durationMs` and ended with `result` after
  // `bandsAccepted` bands; returns its id.
  int64_t Printed(const JobStart& job, JobResult result, int64_t durationMs,
                  int32_t bandsAccepted = -1, DotCounts dots = {}) {
    const int64_t id = journal.BeginJob(job);
    EXPECT_GT(id, 0) << journal.LastError();
    // A negative bandsAccepted means every band was accepted, so the default records
    // job.bandsTotal. With bandsAccepted 10 of 40, for example, the job ends a quarter done.
    const JobProgress final{bandsAccepted < 0 ? job.bandsTotal : bandsAccepted, 10, 0, dots};
    // The end time is the start plus the duration; the pace test's expected values are computed
    // from that span.
    EXPECT_TRUE(journal.FinishJob(id, result, "", job.startedMs + durationMs, final));
    return id;
  }

  test::TempDir dir;
  fs::path path = dir.path() / "journal.sqlite";
  // Opened once per test at kNow. Other JobJournal objects opened on the same path, as in the
  // two-program test, read and write the same rows.
  JobJournal journal = JobJournal::Open(path, kNow);
};

TEST_F(JobJournalTest, AJobIsRunningUntilFinishedAndThenNoLongerChanges) {
  const JobStart job = SampleJob("shirt.plt", kNow);
  const int64_t id = journal.BeginJob(job);
  ASSERT_GT(id, 0) << journal.LastError();

  // History lists newest first, so with one job at(0) is that job. A running job has neither an
  // end time nor a result.
  JobRow row = journal.History({}).at(0);
  EXPECT_EQ(row.id, id);
  EXPECT_EQ(row.job.filePath, job.filePath);
  EXPECT_EQ(row.job.contentHash, job.contentHash);
  EXPECT_EQ(row.job.fileBytes, job.fileBytes);
  EXPECT_EQ(row.job.fileModifiedNs, job.fileModifiedNs) << "nanoseconds kept whole";
  EXPECT_EQ(row.job.copies, job.copies);
  EXPECT_EQ(row.job.startCm, job.startCm);
  EXPECT_EQ(row.job.startedMs, job.startedMs);
  EXPECT_EQ(row.job.bandsTotal, job.bandsTotal);
  EXPECT_EQ(row.job.bandHeightUnits, job.bandHeightUnits);
  EXPECT_EQ(row.job.paperM, job.paperM);
  EXPECT_FALSE(row.endedMs.has_value());
  EXPECT_FALSE(row.result.has_value());

  // The first dot count is beyond the 32-bit range, so reading it back unchanged shows that counts
  // are kept as 64-bit values.
  const JobProgress halfway{20, 6, 1, {1'000'000'000'000, 2, 0, 4}};
  // Each call records totals so far, replacing the earlier ones, rather than adding to them.
  EXPECT_TRUE(journal.RecordProgress(id, halfway));
  row = journal.History({}).at(0);
  EXPECT_EQ(row.progress.bandsAccepted, 20);
  EXPECT_EQ(row.progress.framesSent, 6);
  EXPECT_EQ(row.progress.resends, 1);
  EXPECT_EQ(row.progress.dots, halfway.dots);

  const JobProgress final{40, 11, 1, {2'000'000'000'000, 4, 0, 8}};
  EXPECT_TRUE(journal.FinishJob(id, JobResult::kCompleted, "", kNow + kHourMs, final));
  row = journal.History({}).at(0);
  EXPECT_EQ(row.endedMs, kNow + kHourMs);
  EXPECT_EQ(row.result, JobResult::kCompleted);
  EXPECT_EQ(row.progress.bandsAccepted, 40);
  EXPECT_EQ(row.progress.dots, final.dots);

  // An ended job, or one the journal never began, is not written again.
  EXPECT_FALSE(journal.RecordProgress(id, halfway));
  EXPECT_FALSE(journal.FinishJob(id, JobResult::kCancelled, "late", kNow + 2 * kHourMs, halfway));
  EXPECT_FALSE(journal.RecordProgress(id + 1, halfway));
  EXPECT_FALSE(journal.FinishJob(id + 1, JobResult::kCancelled, "", kNow, halfway));
  row = journal.History({}).at(0);
  // The rejected calls leave the completed row exactly as FinishJob wrote it.
  EXPECT_EQ(row.result, JobResult::kCompleted);
  EXPECT_EQ(row.progress.bandsAccepted, 40);
  // With the only job ended, nothing is left running for AbandonUnfinished to claim.
  EXPECT_TRUE(journal.AbandonUnfinished(kNow).empty());
}

TEST_F(JobJournalTest, EveryResultIsKeptWithItsReason) {
  struct Case {
    JobResult result;
    const char* name;
    const char* reason;
  };
  // Each result's stored name must round-trip through JobResultName and JobResultNamed. The
  // reasons include non-ASCII text and kAbandonedReason, which is the text AbandonUnfinished
  // writes.
  const Case cases[] = {
      {JobResult::kCompleted, "completed", ""},
      {JobResult::kCancelled, "cancelled", "操作员取消"},
      {JobResult::kControllerEnded, "controller-ended", "控制器结束作业"},
      {JobResult::kLinkLost, "link-lost", "绘图仪无响应"},
      {JobResult::kAbandoned, "abandoned", kAbandonedReason},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JobResultName(c.result), c.name);
    EXPECT_EQ(JobResultNamed(c.name), c.result);
    // SampleJob hashes the name when no content is given, so every case gets distinct content.
    const int64_t id = journal.BeginJob(SampleJob(c.name, kNow));
    ASSERT_TRUE(journal.FinishJob(id, c.result, c.reason, kNow + 1, {})) << c.name;
    // Every case starts at kNow, so at(0) must still be the row just finished even though the
    // start times tie.
    const JobRow row = journal.History({}).at(0);
    EXPECT_EQ(row.result, c.result) << c.name;
    EXPECT_EQ(row.reason, c.reason) << c.name;
  }
  // An unknown name yields no result rather than a default.
  EXPECT_EQ(JobResultNamed("done"), std::nullopt);
}

// The print service and the window each hold the journal open and both write.
TEST_F(JobJournalTest, TwoProgramsWriteTheSameFile) {
  // This second connection to the same file must hand out ids that never collide with the first
  // one's.
  JobJournal window = JobJournal::Open(path, kNow);
  ASSERT_TRUE(window.Recording()) << window.OpenNotice();
  const int64_t printing = journal.BeginJob(SampleJob("a.plt", kNow));
  const int64_t other = window.BeginJob(SampleJob("b.plt", kNow + 1));
  EXPECT_NE(printing, other);
  EXPECT_TRUE(journal.RecordProgress(printing, {12, 3, 0, {}}));
  // b.plt starts a millisecond later, so newest-first order puts it at 0 and the first
  // connection's job, with its progress, at 1.
  const std::vector<JobRow> seen = window.History({});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].progress.bandsAccepted, 12);
  // A job begun through one connection can be finished through the other.
  EXPECT_TRUE(window.FinishJob(printing, JobResult::kCancelled, "", kNow + 2, {12, 3, 0, {}}));
  EXPECT_EQ(journal.History({}).at(1).result, JobResult::kCancelled);
}

// The print thread and the window's thread may share one object.
TEST_F(JobJournalTest, ThreadsSharingOneJournalTakeTurns) {
  constexpr int kJobsPerThread = 40;
  // Each thread runs whole jobs back to back and mixes in filtered History reads, so writes and
  // reads from both threads interleave on the one object.
  const auto printJobs = [&](const std::string& prefix) {
    for (int i = 0; i < kJobsPerThread; ++i) {
      const int64_t id = journal.BeginJob(SampleJob(prefix + std::to_string(i), kNow + i));
      for (int32_t band = 1; band <= 4; ++band) journal.RecordProgress(id, {band, band, 0, {}});
      journal.FinishJob(id, JobResult::kCompleted, "", kNow + i + 1, {4, 4, 0, {}});
      // The result is ignored; the call only puts reads between the writes.
      journal.History({0, prefix + "*", 5});
    }
  };
  std::thread other(printJobs, "other-");
  printJobs("this-");
  other.join();
  // The limit of 1000 is above the 80 rows expected, so every job is counted.
  const std::vector<JobRow> rows = journal.History({0, "", 1000});
  ASSERT_EQ(rows.size(), 2u * kJobsPerThread);
  for (const JobRow& row : rows) {
    EXPECT_EQ(row.result, JobResult::kCompleted) << row.job.filePath;
    EXPECT_EQ(row.progress.bandsAccepted, 4) << row.job.filePath;
  }
}

TEST_F(JobJournalTest, AJobOfAKilledRunIsFoundAtTheNextStartWithItsBands) {
  const JobStart killed = SampleJob("killed.plt", kNow + kMinuteMs);
  const JobProgress reached{7, 2, 1, {700, 0, 70, 0}};
  // The child ends by SIGKILL, so its journal is never closed and its last writes remain in the
  // write-ahead log.
  test::RunThenKill(path, [&](JobJournal& child) {
    const int64_t done = child.BeginJob(SampleJob("done.plt", kNow));
    child.FinishJob(done, JobResult::kCompleted, "", kNow + 1, {40, 10, 0, {}});
    const int64_t id = child.BeginJob(killed);
    for (int32_t band = 1; band <= reached.bandsAccepted; ++band) {
      // Progress is written once per band as running totals, ending at the seventh band.
      child.RecordProgress(id, {band, reached.framesSent, reached.resends, reached.dots});
    }
  });
  ASSERT_GT(fs::file_size(path.string() + "-wal"), 0u) << "the killed run left its log";

  JobJournal restarted = JobJournal::Open(path, kNow + kHourMs);
  EXPECT_EQ(restarted.OpenNotice(), "") << "a killed run leaves a whole journal";
  // The time passed here becomes the end time written into the abandoned row.
  const std::vector<JobRow> abandoned = restarted.AbandonUnfinished(kNow + kHourMs);
  ASSERT_EQ(abandoned.size(), 1u);
  const JobRow& row = abandoned[0];
  EXPECT_EQ(row.job.filePath, killed.filePath);
  EXPECT_EQ(row.job.contentHash, killed.contentHash);
  EXPECT_EQ(row.progress.bandsAccepted, reached.bandsAccepted);
  EXPECT_EQ(row.progress.framesSent, reached.framesSent);
  EXPECT_EQ(row.progress.resends, reached.resends);
  EXPECT_EQ(row.progress.dots, reached.dots);
  EXPECT_EQ(row.result, JobResult::kAbandoned);
  EXPECT_EQ(row.endedMs, kNow + kHourMs);
  EXPECT_EQ(row.reason, kAbandonedReason);
  // The cut at 12.5 cm is 4999 units in; seven bands of 500 units later comes 8499, which
  // is 21.24 cm to the hundredth below.
  EXPECT_EQ(ResumeStartCm(row), std::optional<float>(21.24f));

  // Recorded as ended: found once only, and the completed job untouched.
  EXPECT_TRUE(restarted.AbandonUnfinished(kNow + 2 * kHourMs).empty());
  // killed.plt started a minute after done.plt, so it comes first in the newest-first history.
  const std::vector<JobRow> history = restarted.History({});
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].result, JobResult::kAbandoned);
  EXPECT_EQ(history[0].progress.bandsAccepted, reached.bandsAccepted);
  EXPECT_EQ(history[1].result, JobResult::kCompleted);
}

TEST_F(JobJournalTest, HistoryFiltersByStartAndByAFileNamePatternTakenLiterally) {
  const char* const names[] = {"Shirt-A.plt", "shirt-b.PLT", "pants.plt", "50%_off.plt",
                               "x'; DROP TABLE jobs; --.plt"};
  int64_t started = kNow;
  // The five names start at kNow through kNow + 4, one millisecond apart, so the "started since"
  // and "at most" cases can be read off their positions.
  for (const char* name : names) Printed(SampleJob(name, started++), JobResult::kCompleted, 5);
  // A path as a Windows program names it: the pattern sees the name after the last '\'.
  Printed(SampleJob("unused", started++), JobResult::kCompleted, 5);
  // "unused" starts at kNow + 5 and has no .plt, so "*.plt" leaves it out. The Windows path starts
  // at kNow + 6 and is the newest job.
  JobStart windows = SampleJob("unused", started);
  windows.filePath = "C:\\orders\\Coat[1].plt";
  Printed(windows, JobResult::kCompleted, 5);

  struct Case {
    const char* name;
    HistoryFilter filter;
    std::vector<std::string> expected;  // file names, newest first
  };
  // shirt-b.PLT matches "*.plt" because matching ignores case. "coat?1?.plt" matches Coat[1].plt
  // with each '?' taking a bracket, since the brackets are in the name, not the pattern. "started
  // since" kNow + 3 keeps the jobs at kNow + 3, + 4 and + 6, so the bound is inclusive.
  const Case cases[] = {
      {"everything, newest first",
       {0, "*.plt", 100},
       {"C:\\orders\\Coat[1].plt", "x'; DROP TABLE jobs; --.plt", "50%_off.plt", "pants.plt",
        "shirt-b.PLT", "Shirt-A.plt"}},
      {"any case", {0, "SHIRT*", 100}, {"shirt-b.PLT", "Shirt-A.plt"}},
      {"one character", {0, "shirt-?.plt", 100}, {"shirt-b.PLT", "Shirt-A.plt"}},
      {"a bracket is a set", {0, "*-[bc].*", 100}, {"shirt-b.PLT"}},
      {"the name, not its folder", {0, "*orders*", 100}, {}},
      {"a name after a backslash", {0, "coat?1?.plt", 100}, {"C:\\orders\\Coat[1].plt"}},
      {"percent and underscore are plain characters", {0, "50%_off.plt", 100}, {"50%_off.plt"}},
      {"percent is no wildcard", {0, "5%", 100}, {}},
      {"SQL-looking text matches nothing", {0, "'; DROP TABLE jobs; --", 100}, {}},
      {"SQL-looking text is found in a name",
       {0, "*'; drop table jobs; --*", 100},
       {"x'; DROP TABLE jobs; --.plt"}},
      {"started since",
       {kNow + 3, "*.plt", 100},
       {"C:\\orders\\Coat[1].plt", "x'; DROP TABLE jobs; --.plt", "50%_off.plt"}},
      {"at most", {0, "*.plt", 2}, {"C:\\orders\\Coat[1].plt", "x'; DROP TABLE jobs; --.plt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> paths;
    for (const JobRow& row : journal.History(c.filter)) {
      // The Windows path has no '/', so find_last_of returns npos, npos + 1 wraps to 0, and the
      // whole path is kept, as the expected lists show.
      paths.push_back(row.job.filePath.substr(row.job.filePath.find_last_of('/') + 1));
    }
    EXPECT_EQ(paths, c.expected) << c.name;
  }
  // The SQL-looking patterns were used only as text to match: all seven rows remain.
  EXPECT_EQ(journal.History({}).size(), 7u) << "the table is still there";
}

TEST_F(JobJournalTest, AFilePrintedBeforeIsFoundByItsContentSinceATime) {
  // The zone is fixed so that the local time in the notice is predictable.
  const test::ScopedTimeZone zone(test::kChinaTime);
  const std::string sameBytes = "PU0,0;PD400,0;";
  const JobStart first = SampleJob("a.plt", kNow, sameBytes);
  // a.plt ends at kNow + 1 h. The renamed copy ends an hour later and is the later completed run
  // of the same content.
  Printed(first, JobResult::kCompleted, kHourMs);
  // The same content under another name, printed an hour later.
  const int64_t renamedId =
      Printed(SampleJob("renamed.plt", kNow + kHourMs, sameBytes), JobResult::kCompleted, kHourMs);
  const int64_t renamedEnd = kNow + 2 * kHourMs;
  // Later runs that did not complete, and other content, do not count.
  Printed(SampleJob("c.plt", kNow + 2 * kHourMs, sameBytes), JobResult::kCancelled, kHourMs, 3);
  journal.BeginJob(SampleJob("d.plt", kNow + 3 * kHourMs, sameBytes));
  Printed(SampleJob("other.plt", kNow + 4 * kHourMs), JobResult::kCompleted, kHourMs);

  struct Case {
    const char* name;
    int64_t sinceMs;
    std::optional<int64_t> expectedId;
  };
  // A since bound equal to renamed.plt's end still finds it, while one millisecond later finds
  // nothing, so the bound is inclusive on the end time.
  const Case cases[] = {
      {"ever", 0, renamedId},
      {"since its end", renamedEnd, renamedId},
      {"since just after it", renamedEnd + 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<JobRow> found = journal.LatestCompleted(first.contentHash, c.sinceMs);
    EXPECT_EQ(found ? std::optional<int64_t>(found->id) : std::nullopt, c.expectedId) << c.name;
  }
  EXPECT_FALSE(journal.LatestCompleted(SampleJob("never.plt", kNow).contentHash, 0));
  // What the window shows: the end time in local time (17:30 UTC is 01:30 in China).
  EXPECT_EQ(PrintedBeforeNotice(journal.LatestCompleted(first.contentHash, 0)->endedMs.value()),
            "已于2024-03-02 01:30打印过");
}

TEST_F(JobJournalTest, PaceIsTheMedianOfTheLastCompletedJobs) {
  struct Printing {
    int64_t durationMs;
    double paperM;
    int32_t bands;
    JobResult result;
  };
  // Oldest first.
  const Printing printed[] = {
      {10 * kMinuteMs, 5, 40, JobResult::kCompleted},  // 120000 ms/m, 15000 ms/band
      {12 * kMinuteMs, 6, 48, JobResult::kCompleted},  // 120000, 15000
      {60 * kMinuteMs, 5, 40, JobResult::kCompleted},  // paused for long: 720000, 90000
      {8 * kMinuteMs, 5, 40, JobResult::kCompleted},   // 96000, 12000
      {1 * kMinuteMs, 5, 40, JobResult::kCancelled},   // not a whole job
      {1 * kMinuteMs, 0, 40, JobResult::kCompleted},   // no paper: nothing to learn
  };
  EXPECT_FALSE(journal.MeasuredPace(10).has_value()) << "nothing printed yet";
  int64_t started = kNow;
  // Jobs start two hours apart, oldest first, so "the last completed jobs" are taken from the end
  // of this list.
  for (const Printing& p : printed) {
    JobStart job = SampleJob("m.plt", started);
    job.paperM = p.paperM;
    job.bandsTotal = p.bands;
    Printed(job, p.result, p.durationMs);
    started += 2 * kHourMs;
  }
  // A job that is still running has no duration and must not be counted.
  journal.BeginJob(SampleJob("running.plt", started));

  struct Case {
    int32_t lastJobs;
    JobPace expected;
  };
  // Only completed jobs with paper count, so the last two are the 60 and 8 minute jobs, whose
  // median is their mean: (720000 + 96000) / 2 = 408000 ms/m and (90000 + 12000) / 2 = 51000
  // ms/band. The last three add the 12 minute job, giving medians of 120000 and 15000. Asking for
  // ten finds only four; their middle two, 120000 and 120000, give 120000, and 15000 for bands.
  const Case cases[] = {
      {2, {408000, 51000, 2}},
      {3, {120000, 15000, 3}},
      {10, {120000, 15000, 4}},
  };
  for (const Case& c : cases) {
    const std::optional<JobPace> pace = journal.MeasuredPace(c.lastJobs);
    ASSERT_TRUE(pace.has_value()) << c.lastJobs;
    EXPECT_DOUBLE_EQ(pace->msPerMetre, c.expected.msPerMetre) << c.lastJobs;
    EXPECT_DOUBLE_EQ(pace->msPerBand, c.expected.msPerBand) << c.lastJobs;
    EXPECT_EQ(pace->jobs, c.expected.jobs) << c.lastJobs;
  }
}

TEST_F(JobJournalTest, DailyTotalsFollowTheLocalCalendar) {
  const test::ScopedTimeZone zone(test::kChinaTime);
  struct Printing {
    int64_t startedMs;
    double paperM;
    int32_t bandsAccepted;  // of 40
    DotCounts dots;
    JobResult result;
  };
  const Printing printed[] = {
      // 23:59 on 29 February in China: before the range.
      {UtcMs(2024, 2, 29, 15, 59), 9, 40, {9, 9, 9, 9}, JobResult::kCompleted},
      // 23:30 on 1 March.
      {UtcMs(2024, 3, 1, 15, 30), 5, 40, {10, 20, 0, 0}, JobResult::kCompleted},
      // 00:30 on 2 March, the same UTC day as the one before; a quarter printed.
      {UtcMs(2024, 3, 1, 16, 30), 4, 10, {1, 1, 1, 1}, JobResult::kCancelled},
      // 11:00 on 2 March.
      {UtcMs(2024, 3, 2, 3, 0), 2, 40, {5, 0, 0, 7}, JobResult::kCompleted},
      // 00:00 on 3 March: after the range.
      {UtcMs(2024, 3, 2, 16, 0), 9, 40, {9, 9, 9, 9}, JobResult::kCompleted},
  };
  // Each job lasts one minute, so its start and end fall on the same local day.
  for (const Printing& p : printed) {
    JobStart job = SampleJob("m.plt", p.startedMs);
    job.paperM = p.paperM;
    Printed(job, p.result, kMinuteMs, p.bandsAccepted, p.dots);
  }
  // Still printing at 13:00 on 2 March, a tenth done.
  const int64_t running = journal.BeginJob(SampleJob("running.plt", UtcMs(2024, 3, 2, 5, 0)));
  journal.RecordProgress(running, {4, 1, 0, {0, 0, 0, 1}});

  // The range runs from 00:00 on 1 March to 00:00 on 3 March China time. The job starting exactly
  // at the end is left out.
  const std::vector<DayTotals> days =
      journal.DailyTotals(UtcMs(2024, 2, 29, 16, 0), UtcMs(2024, 3, 2, 16, 0));
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].day, "2024-03-01");
  EXPECT_EQ(days[0].jobs, 1);
  EXPECT_DOUBLE_EQ(days[0].paperM, 5.0);
  EXPECT_EQ(days[0].dots, (DotCounts{10, 20, 0, 0}));
  EXPECT_EQ(days[1].day, "2024-03-02");
  // 2 March also counts the cancelled and running jobs, with paper scaled by bands: 4 m × 10/40 =
  // 1.0 and 5 m × 4/40 = 0.5, plus 2.0 from the completed job. The dots add up to {1+5+0, 1+0+0,
  // 1+0+0, 1+7+1} = {6, 1, 1, 9}.
  EXPECT_EQ(days[1].jobs, 3);
  EXPECT_DOUBLE_EQ(days[1].paperM, 1.0 + 2.0 + 0.5);
  EXPECT_EQ(days[1].dots, (DotCounts{6, 1, 1, 9}));
}

}  // namespace
}  // namespace jetdesk
