// jetdesk-cli history and reprint on a journal the test fills: the table, the JSON (file
// names with quotes, backslashes, control bytes, Chinese and broken UTF-8), the totals per
// day, --since, and reprinting from the archive.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "journal/ArchiveFolder.h"
#include "journal/JobJournal.h"
#include "journal/Sha256.h"
#include "support/TestSupport.h"

// Declared so that posix_spawn hands the child this process's environment, including the TZ=UTC
// that HistoryFixture sets.
extern char** environ;

namespace jetdesk {
namespace {

// One hour in milliseconds. Every recorded job ends this long after it starts, and start times are
// spaced in multiples of it.
constexpr int64_t kHourMs = 3600 * 1000;
// 2024-05-01 10:00:00 UTC; the program runs with TZ=UTC, so local time is UTC.
constexpr int64_t kMay1At10 = 1714557600000;

// What one CLI run left behind. status stays -1 unless the child was spawned, waited for and
// exited normally, so a crash or a failed spawn never passes as an exit code.
struct CliOutcome {
  int status = -1;  // exit status
  std::string out;  // stdout
  std::string err;  // stderr
};

// jetdesk-cli with `args`, no shell in between, its output caught in files of `dir`.
CliOutcome RunCli(const test::TempDir& dir, const std::vector<std::string>& args) {
  // Output goes to files rather than pipes, so the test never has to drain a pipe while the child
  // runs. O_TRUNC below clears what an earlier run in the same folder wrote.
  const std::string out = (dir.path() / "stdout").string();
  const std::string err = (dir.path() / "stderr").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // stdin is /dev/null, so a child that tries to read input gets end-of-file at once instead of
  // hanging the test.
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv[0] is the program path itself, followed by the caller's arguments.
  std::vector<std::string> all = {JETDESK_CLI};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // posix_spawn wants non-const char pointers, so they point into `all`, which must stay alive and
  // unchanged until the spawn returns.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  CliOutcome run;
  pid_t pid = 0;
  int raw = 0;
  // Each check must hold in turn. A failed spawn skips the wait, and a wait that fails or ends by
  // signal leaves status at -1.
  if (posix_spawn(&pid, JETDESK_CLI, &files, nullptr, argv.data(), environ) == 0 &&
      waitpid(pid, &raw, 0) == pid && WIFEXITED(raw)) {
    run.status = WEXITSTATUS(raw);
  }
  // The files are read after the wait, so they hold everything the child wrote. They are read even
  // when the run failed, so `err` can explain the failure.
  posix_spawn_file_actions_destroy(&files);
  run.out = test::ReadFileText(out);
  run.err = test::ReadFileText(err);
  return run;
}

// Each test gets a fresh temporary folder holding the journal, a work folder, an archive folder
// and a config.ini that names those two folders.
struct HistoryFixture {
  test::TempDir dir;
  // Members initialise in declaration order, so `dir` must stay first: every path and the config
  // file below are built from it.
  std::filesystem::path journalPath = dir.path() / "journal.sqlite";
  std::filesystem::path work = dir.path() / "work";
  std::filesystem::path archive = dir.path() / "archive";
  std::string config =
      dir.WriteFile("config.ini", "[PATH]\nWORKPATH=" + work.string() +
                                      "\n[JOURNAL]\nARCHIVEPATH=" + archive.string() + "\n")
          .string();

  HistoryFixture() {
    // The children inherit this environment, so the CLI formats local times in UTC and the
    // expected strings match kMay1At10. tzset applies the same zone to this process.
    setenv("TZ", "UTC", 1);
    tzset();
    std::filesystem::create_directory(work);
    std::filesystem::create_directory(archive);
  }

  // args is taken by value, so --config and --journal can be put in front without changing the
  // caller's vector.
  CliOutcome Cli(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--config", config, "--journal", journalPath.string()});
    return RunCli(dir, args);
  }

  // Records a job of `file` started at `startedMs`, ended an hour later with `result` unless
  // it is still running.
  int64_t AddJob(const std::string& file, int64_t startedMs, std::optional<JobResult> result,
                 const std::string& content = "IN;") const {
    JobJournal journal = JobJournal::Open(journalPath, startedMs);
    JobStart job;
    job.filePath = file;
    job.contentHash = Sha256Hex(content);
    job.copies = 2;
    job.startCm = 12.5f;
    job.startedMs = startedMs;
    job.bandsTotal = 40;
    job.paperM = 2.0;
    const int64_t id = journal.BeginJob(job);
    // The first three numbers come out as bandsAccepted, frames and resends in the JSON, and the
    // array as dots. A completed job accepted all 40 bands; every other job stopped at 10 of 40.
    JobProgress progress{result == JobResult::kCompleted ? 40 : 10, 11, 1, {5, 6, 0, 0}};
    if (result) {
      // The reason contains double quotes, so the JSON test also checks that they are escaped.
      journal.FinishJob(id, *result, "因为\"这样\"", startedMs + kHourMs, progress);
    } else {
      // A running job is never finished and so has no end time; the table shows "-" for it.
      journal.RecordProgress(id, progress);
    }
    return id;
  }
};

// The table lists the newest start first. Its columns are id, start, end, result, bands
// accepted/total, paperM, copies, startCm and file.
TEST(HistoryCli, TableNewestFirstWithRunningJobsDashed) {
  HistoryFixture f;
  f.AddJob("/m/a.plt", kMay1At10, JobResult::kCompleted);
  f.AddJob("/m/领口 b.plt", kMay1At10 + 2 * kHourMs, std::nullopt);
  const CliOutcome run = f.Cli({"history"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "2 2024-05-01T12:00:00 - running 10/40 2.00 2 12.50 /m/领口 b.plt\n"
            "1 2024-05-01T10:00:00 2024-05-01T11:00:00 completed 40/40 2.00 2 12.50 /m/a.plt\n");
}

TEST(HistoryCli, JsonEscapesEveryFileName) {
  HistoryFixture f;
  // Besides the escapes, the name ends in a lone 0xff byte, which is not valid UTF-8.
  f.AddJob(std::string("/m/q\"b\\s\tc\x01 袖\xff.plt"), kMay1At10, JobResult::kCancelled);
  const CliOutcome run = f.Cli({"history", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  // One element a line, keys in this order; the broken byte becomes U+FFFD.
  EXPECT_EQ(run.out,
            "[\n{\"id\":1,\"file\":\"/m/q\\\"b\\\\s\\tc\\u0001 袖\xef\xbf\xbd.plt\","
            "\"contentHash\":\"" +
                Sha256Hex("IN;") +
                "\",\"started\":\"2024-05-01T10:00:00+00:00\","
                "\"ended\":\"2024-05-01T11:00:00+00:00\",\"result\":\"cancelled\","
                "\"reason\":\"因为\\\"这样\\\"\",\"bandsAccepted\":10,\"bandsTotal\":40,"
                "\"paperM\":2.0,\"copies\":2,\"startCm\":12.5,\"frames\":11,\"resends\":1,"
                "\"dots\":[5,6,0,0]}\n]\n");
  // A --file pattern that matches no job still prints a JSON array, empty and on one line.
  EXPECT_EQ(f.Cli({"history", "--json", "--file", "none*"}).out, "[]\n");
  // paperM is 0.5 because the cancelled job accepted 10 of its 40 bands: a quarter of its 2.0 m.
  const CliOutcome days = f.Cli({"history", "--json", "--per-day"});
  EXPECT_EQ(days.out,
            "[\n{\"day\":\"2024-05-01\",\"jobs\":1,\"paperM\":0.5,\"dots\":[5,6,0,0]}\n]\n");
}

// May 1 adds up 2.00 m from the completed job and 0.50 m from the 10/40 link-lost job, giving
// 2.50, with dots summed per slot to 10,12. The third job starts 24 hours later and so lands on
// May 2.
TEST(HistoryCli, TotalsPerLocalDay) {
  HistoryFixture f;
  f.AddJob("/m/a.plt", kMay1At10, JobResult::kCompleted);
  f.AddJob("/m/b.plt", kMay1At10 + kHourMs, JobResult::kLinkLost);  // a quarter printed
  f.AddJob("/m/c.plt", kMay1At10 + 24 * kHourMs, JobResult::kCompleted);
  const CliOutcome run = f.Cli({"history", "--per-day"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "2024-05-01 jobs=2 paper=2.50 dots=10,12,0,0\n"
            "2024-05-02 jobs=1 paper=2.00 dots=5,6,0,0\n");
}

TEST(HistoryCli, SinceTakesALocalDayOrMinute) {
  HistoryFixture f;
  f.AddJob("/m/a.plt", kMay1At10, JobResult::kCompleted);
  f.AddJob("/m/b.plt", kMay1At10 + 24 * kHourMs, JobResult::kCompleted);
  struct Case {
    const char* since;
    int status;
    int lines;  // jobs listed
  };
  // "10:01" leaves out the job that started at 10:00 but keeps the next day's job. "2024-05-03" is
  // after both jobs. An impossible date, a 'T' separator, a word or trailing text each exit with
  // 2.
  const Case cases[] = {{"2024-05-01", 0, 2},       {"2024-05-01 10:01", 0, 1},
                        {"2024-05-02", 0, 1},       {"2024-05-03", 0, 0},
                        {"2024-02-30", 2, 0},       {"2024-13-01", 2, 0},
                        {"2024-05-01 25:00", 2, 0}, {"2024-05-01T10:00", 2, 0},
                        {"yesterday", 2, 0},        {"2024-05-01 10:00 x", 2, 0}};
  for (const Case& c : cases) {
    const CliOutcome run = f.Cli({"history", "--since", c.since});
    EXPECT_EQ(run.status, c.status) << c.since << ": " << run.err;
    // The table prints one line per job, so the count of newlines is the number of jobs listed.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), c.lines) << c.since;
    if (c.status != 0) {
      EXPECT_NE(run.err.find("--since"), std::string::npos) << c.since;
    }
  }
}

// Three outcomes: an archived job is copied back into the work folder, a job with no archived copy
// fails with "not archived", and an unknown id fails with "no job".
TEST(ReprintCli, ArchivedCopyComesBackAndUnknownJobsFail) {
  HistoryFixture f;
  const std::string content = "IN;PU0,0;PD100,0;";
  // This original file is never created, so a successful reprint can only have come from the
  // archive.
  const std::string file = (f.dir.path() / "gone.plt").string();
  const int64_t archived = f.AddJob(file, kMay1At10, JobResult::kCompleted, content);
  // Its archived copy is never written, which gives the "not archived" case.
  const int64_t lost = f.AddJob("/m/lost.plt", kMay1At10, JobResult::kCompleted);
  // The copy goes where ArchivedCopyPath puts this hash and original path. WriteFile takes a path
  // under the temporary folder, hence relative().
  f.dir.WriteFile(
      std::filesystem::relative(ArchivedCopyPath(f.archive, Sha256Hex(content), file), f.dir.path())
          .string(),
      content);

  const CliOutcome restored = f.Cli({"reprint", std::to_string(archived)});
  EXPECT_EQ(restored.status, 0) << restored.err;
  // The copy keeps the original's file name inside the work folder, and the output names that
  // path.
  EXPECT_NE(restored.out.find((f.work / "gone.plt").string()), std::string::npos) << restored.out;
  EXPECT_EQ(test::ReadFileText(f.work / "gone.plt"), content);

  const CliOutcome gone = f.Cli({"reprint", std::to_string(lost)});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("not archived"), std::string::npos) << gone.err;

  const CliOutcome unknown = f.Cli({"reprint", "99"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no job 99"), std::string::npos) << unknown.err;
}

}  // namespace
}  // namespace jetdesk
