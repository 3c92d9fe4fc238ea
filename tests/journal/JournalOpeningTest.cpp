// Opening the journal: a new one made, an older one migrated, a damaged one set aside, and
// a place that cannot hold one leaving a journal that records nothing.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include "JournalTestSupport.h"
#include "journal/JobJournal.h"
#include "journal/JournalTexts.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;
using test::RawDatabase;
using test::SampleJob;
using test::TempDir;
using test::UtcMs;

// The seconds are set so that the set-aside name, built from the local time of opening, has
// non-zero seconds: 15:30:05 UTC is 23:30:05 in China time.
const int64_t kNow = UtcMs(2024, 3, 1, 15, 30, 5);

// Keeps the permission bits, including setuid, setgid and sticky, and drops the file-type bits
// that stat also puts in st_mode.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The journal records and reads back a job.
void ExpectRecording(JobJournal& journal) {
  ASSERT_TRUE(journal.Recording()) << journal.OpenNotice();
  const int64_t id = journal.BeginJob(SampleJob("after.plt", kNow));
  ASSERT_GT(id, 0) << journal.LastError();
  EXPECT_TRUE(journal.FinishJob(id, JobResult::kCompleted, "", kNow + 1000, {}));
  // SampleJob hashes the name when no content is given, so a fresh SampleJob("after.plt") carries
  // the hash of the job just finished.
  const auto latest = journal.LatestCompleted(SampleJob("after.plt", kNow).contentHash, 0);
  ASSERT_TRUE(latest.has_value());
  EXPECT_EQ(latest->id, id);
}

TEST(JournalOpeningTest, MakesAPrivateFolderAndAJournalInWalModeThatKeepsItsRows) {
  TempDir dir;
  const fs::path path = dir.path() / "data/jetdesk/journal.sqlite";
  {
    JobJournal journal = JobJournal::Open(path, kNow);
    EXPECT_EQ(journal.OpenNotice(), "");
    ExpectRecording(journal);
  }
  // Both missing folders are created owner-only.
  EXPECT_EQ(ModeOf(dir.path() / "data"), 0700u);
  EXPECT_EQ(ModeOf(dir.path() / "data/jetdesk"), 0700u);
  EXPECT_EQ(ModeOf(path) & 0002u, 0u) << "never writable by others";
  {
    // RawDatabase is a separate SQLite connection, so these checks read what is stored in the
    // file, not what JobJournal reports.
    RawDatabase raw(path);
    EXPECT_EQ(raw.Answer("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.Answer("PRAGMA user_version"), "2");
  }
  // Opened again, as it was: nothing to say, the job still there.
  JobJournal again = JobJournal::Open(path, kNow);
  EXPECT_EQ(again.OpenNotice(), "");
  EXPECT_EQ(again.History({}).size(), 1u);
}

TEST(JournalOpeningTest, AnEmptyFileBecomesAJournal) {
  TempDir dir;
  // A zero-byte file is taken as a new database, not as damage: there is no notice and rows can be
  // written.
  const fs::path path = dir.WriteFile("journal.sqlite", "");
  JobJournal journal = JobJournal::Open(path, kNow);
  EXPECT_EQ(journal.OpenNotice(), "");
  ExpectRecording(journal);
}

// The first journal's table: no resends, band height, dots or reason.
constexpr const char* kVersionOneJournal =
    "CREATE TABLE jobs (id INTEGER PRIMARY KEY, file_path TEXT NOT NULL,"
    " file_name TEXT NOT NULL, content_hash TEXT NOT NULL, file_bytes INTEGER NOT NULL,"
    " file_mtime_ns INTEGER NOT NULL, copies INTEGER NOT NULL, start_cm REAL NOT NULL,"
    " start_ms INTEGER NOT NULL, end_ms INTEGER, bands_accepted INTEGER NOT NULL DEFAULT 0,"
    " bands_total INTEGER NOT NULL, frames_sent INTEGER NOT NULL DEFAULT 0,"
    " paper_m REAL NOT NULL, result TEXT);"
    "CREATE INDEX jobs_by_start ON jobs (start_ms);"
    "CREATE INDEX jobs_by_end ON jobs (end_ms);"
    "INSERT INTO jobs VALUES (1, '/m/old.plt', 'old.plt', 'aa', 100, 5, 1, 0.5,"
    " 1709000000000, 1709000060000, 12, 12, 3, 1.5, 'completed');"
    "INSERT INTO jobs VALUES (2, '/m/running.plt', 'running.plt', 'bb', 200, 6, 3, 0,"
    " 1709000100000, NULL, 4, 20, 1, 2.5, NULL);"
    "PRAGMA user_version = 1;";

TEST(JournalOpeningTest, MigratesAVersionOneJournalKeepingItsRows) {
  TempDir dir;
  const fs::path path = dir.path() / "journal.sqlite";
  // Writes the version-one schema and its two rows directly: one finished job and one with no end.
  ASSERT_TRUE(RawDatabase(path).Execute(kVersionOneJournal));

  JobJournal journal = JobJournal::Open(path, kNow);
  EXPECT_EQ(journal.OpenNotice(), "");
  const std::vector<JobRow> rows = journal.History({});
  ASSERT_EQ(rows.size(), 2u);
  // The completed row started first, so it is second in newest-first order.
  const JobRow& old = rows[1];
  EXPECT_EQ(old.job.filePath, "/m/old.plt");
  EXPECT_EQ(old.job.contentHash, "aa");
  EXPECT_EQ(old.job.fileBytes, 100u);
  EXPECT_EQ(old.job.copies, 1);
  EXPECT_FLOAT_EQ(old.job.startCm, 0.5f);
  EXPECT_EQ(old.endedMs, std::optional<int64_t>(1709000060000));
  EXPECT_EQ(old.result, JobResult::kCompleted);
  EXPECT_EQ(old.progress.bandsAccepted, 12);
  EXPECT_EQ(old.progress.framesSent, 3);
  EXPECT_DOUBLE_EQ(old.job.paperM, 1.5);
  // What version 1 did not keep reads as nothing.
  EXPECT_EQ(old.progress.resends, 0);
  EXPECT_EQ(old.progress.dots, DotCounts{});
  EXPECT_EQ(old.job.bandHeightUnits, 0);
  EXPECT_EQ(old.reason, "");

  // The job that was running when the old program stopped is still found.
  const std::vector<JobRow> abandoned = journal.AbandonUnfinished(kNow);
  ASSERT_EQ(abandoned.size(), 1u);
  // Row 2 is still found because its end_ms was NULL.
  EXPECT_EQ(abandoned[0].id, 2);
  EXPECT_EQ(abandoned[0].progress.bandsAccepted, 4);

  // New jobs keep every field, and their ids follow the old ones.
  JobStart next = SampleJob("next.plt", kNow);
  const int64_t id = journal.BeginJob(next);
  // Migration kept the old ids, so the next row is numbered 3.
  EXPECT_EQ(id, 3);
  EXPECT_TRUE(
      journal.FinishJob(id, JobResult::kLinkLost, "USB", kNow + 5, {9, 9, 2, {1, 2, 3, 4}}));
  const JobRow latest = journal.History({}).front();
  EXPECT_EQ(latest.progress.resends, 2);
  EXPECT_EQ(latest.progress.dots, (DotCounts{1, 2, 3, 4}));
  EXPECT_EQ(latest.job.bandHeightUnits, 500);
  EXPECT_EQ(latest.reason, "USB");
  // The migrated file now carries version 2.
  EXPECT_EQ(RawDatabase(path).Answer("PRAGMA user_version"), "2");
}

// The one file in `dir` named as a set-aside journal; empty when there is none or several.
fs::path SetAsideIn(const fs::path& dir) {
  // The optional numeric suffix covers a second file set aside in the same second. A moved log
  // ending in "-wal" does not match, because regex_match needs the whole name to match.
  static const std::regex kName(R"(journal\.sqlite\.corrupt-\d{8}-\d{6}(-\d+)?)");
  fs::path found;
  int count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (std::regex_match(entry.path().filename().string(), kName)) {
      found = entry.path();
      ++count;
    }
  }
  // Returning empty for two or more lets a test catch extra set-aside files as well as a missing
  // one.
  return count == 1 ? found : fs::path();
}

// A journal with `jobs` finished jobs, closed.
void WriteJournal(const fs::path& path, int jobs) {
  // The journal is closed when it leaves scope, so the file is fully written before any damage is
  // applied.
  JobJournal journal = JobJournal::Open(path, kNow);
  for (int i = 0; i < jobs; ++i) {
    const int64_t id = journal.BeginJob(SampleJob("m" + std::to_string(i) + ".plt", kNow + i));
    journal.FinishJob(id, JobResult::kCompleted, "", kNow + i + 1, {40, 10, 0, {1, 2, 3, 4}});
  }
}

// Bytes of a page of the journal.
constexpr size_t kPageBytes = 4096;

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& journal)> damage;
  // An empty why makes the prefix check below require only the opening text of the notice.
  const char* why;     // SQLite's words for it, or empty for any
  bool logLeftBehind;  // the damaged journal had a write-ahead log, set aside with it
};

TEST(JournalOpeningTest, ADamagedFileIsSetAsideAndANewJournalStarted) {
  const test::ScopedTimeZone zone(test::kChinaTime);
  const DamageCase cases[] = {
      {"random bytes",
       [](const fs::path& path) {
         // A fixed seed makes the bytes the same on every run.
         std::mt19937 random(7);
         std::string bytes(3 * kPageBytes, '\0');
         for (char& byte : bytes) byte = static_cast<char>(random());
         std::ofstream(path, std::ios::binary) << bytes;
       },
       "file is not a database", false},
      {"a whole journal cut short",
       [](const fs::path& path) {
         WriteJournal(path, 200);
         // Halving the file drops the tail of a journal that was otherwise valid.
         fs::resize_file(path, fs::file_size(path) / 2);
       },
       "database disk image is malformed", false},
      // Damage in the table's pages is looked for when the last run did not close the
      // journal: here the pages the killed run did not rewrite are overwritten.
      {"pages overwritten after a killed run",
       [](const fs::path& path) {
         WriteJournal(path, 200);
         // The killed run leaves a write-ahead log beside the file, which this case's
         // logLeftBehind expects.
         test::RunThenKill(
             path, [](JobJournal& journal) { journal.BeginJob(SampleJob("killed.plt", kNow)); });
         // The first page is left intact and everything after it is overwritten.
         const std::string junk(fs::file_size(path) - kPageBytes, '\x5a');
         std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
         file.seekp(static_cast<std::streamoff>(kPageBytes));
         file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       },
       "", true},
      {"another program's database",
       [](const fs::path& path) {
         // A valid database with no jobs table is refused as kNotAJournal rather than taken over.
         RawDatabase(path).Execute("CREATE TABLE photos (id INTEGER PRIMARY KEY, name TEXT)");
       },
       kNotAJournal, false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir.path() / "journal.sqlite";
    c.damage(path);
    // The bytes are read before opening so that the set-aside file can be compared with exactly
    // what was damaged.
    const std::string damagedBytes = test::ReadFileText(path);
    ASSERT_EQ(fs::exists(path.string() + "-wal"), c.logLeftBehind);

    JobJournal journal = JobJournal::Open(path, kNow);
    const fs::path setAside = SetAsideIn(dir.path());
    ASSERT_FALSE(setAside.empty());
    // Named by the local time of opening.
    EXPECT_EQ(setAside.filename(), "journal.sqlite.corrupt-20240301-233005");
    EXPECT_TRUE(test::ReadFileText(setAside) == damagedBytes) << "set aside as it was found";
    if (c.logLeftBehind) {
      std::error_code ec;
      EXPECT_GT(fs::file_size(setAside.string() + "-wal", ec), 0u) << "the log went with it";
    }
    EXPECT_EQ(journal.OpenNotice().rfind("作业日志已损坏（" + std::string(c.why), 0), 0u)
        << journal.OpenNotice();
    EXPECT_NE(journal.OpenNotice().find("已改名为 " + setAside.string() + "，并新建作业日志"),
              std::string::npos)
        << journal.OpenNotice();
    ExpectRecording(journal);
    // Only the job that ExpectRecording wrote is present.
    EXPECT_EQ(journal.History({}).size(), 1u) << "a new journal, not the old rows";
  }
}

TEST(JournalOpeningTest, EachFileSetAsideInTheSameSecondKeepsItsOwnName) {
  const test::ScopedTimeZone zone(test::kChinaTime);
  TempDir dir;
  const fs::path path = dir.path() / "journal.sqlite";
  for (const char* content : {"first damaged file", "second damaged file"}) {
    // A page of the text's first character followed by the text is not a database, so each open
    // sets the file aside.
    std::ofstream(path, std::ios::binary) << std::string(kPageBytes, content[0]) << content;
    {
      JobJournal journal = JobJournal::Open(path, kNow);
      ExpectRecording(journal);
    }
    // Removing the new journal lets the next pass write its own damaged file at the same path.
    fs::remove(path);
  }
  const std::string first = path.string() + ".corrupt-20240301-233005";
  EXPECT_NE(test::ReadFileText(first).find("first damaged file"), std::string::npos);
  // Both opens happen at kNow, so the second name gets "-2" instead of overwriting the first.
  EXPECT_NE(test::ReadFileText(first + "-2").find("second damaged file"), std::string::npos);
}

struct UnusableCase {
  const char* name;
  std::function<fs::path(const fs::path& dir)> place;  // makes the place, returns the journal path
  bool refusesRootToo;  // holds even for a user who may write anywhere
  bool leftAsFound;     // not a byte of the file changes
  const char* why;      // part of the reason given
};

TEST(JournalOpeningTest, APlaceThatCannotHoldAJournalRecordsNothingAndSaysWhy) {
  const UnusableCase cases[] = {
      {"a file where the folder should be",
       [](const fs::path& dir) {
         std::ofstream(dir / "jetdesk");
         return dir / "jetdesk/journal.sqlite";
       },
       true, true, "无法建立文件夹"},
      {"a folder where the journal should be",
       [](const fs::path& dir) {
         fs::create_directories(dir / "journal.sqlite");
         return dir / "journal.sqlite";
       },
       true, true, "unable to open database file"},
      {"a journal of a later program",
       [](const fs::path& dir) {
         RawDatabase(dir / "journal.sqlite")
             .Execute("CREATE TABLE jobs (id INTEGER PRIMARY KEY); PRAGMA user_version = 3;");
         return dir / "journal.sqlite";
       },
       true, true, "由较新版本的程序写成，版本 3"},
      // Switched to write-ahead logging before its columns are found wanting.
      {"a table of the current version's number but not its columns",
       [](const fs::path& dir) {
         RawDatabase(dir / "journal.sqlite")
             .Execute("CREATE TABLE jobs (id INTEGER PRIMARY KEY); PRAGMA user_version = 2;");
         return dir / "journal.sqlite";
       },
       true, false, "has no column named"},
      {"a folder that may not be written",
       [](const fs::path& dir) {
         fs::create_directories(dir / "locked");
         fs::permissions(dir / "locked", fs::perms(0500));
         return dir / "locked/journal.sqlite";
       },
       false, true, "unable to open database file"},
      {"a journal that may not be written",
       [](const fs::path& dir) {
         WriteJournal(dir / "journal.sqlite", 1);
         fs::permissions(dir / "journal.sqlite", fs::perms(0400));
         return dir / "journal.sqlite";
       },
       false, true, "attempt to write a readonly database"},
  };
  for (const UnusableCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = c.place(dir.path());
    // Modes do not stop a user who may write anywhere (tests may run as root).
    if (!c.refusesRootToo && ::geteuid() == 0) continue;
    // Stays empty when the path is not a regular file, as when a folder sits there.
    const std::string before = fs::is_regular_file(path) ? test::ReadFileText(path) : "";

    JobJournal journal = JobJournal::Open(path, kNow);
    EXPECT_FALSE(journal.Recording());
    EXPECT_EQ(journal.OpenNotice().rfind(
                  "作业日志无法使用，本次运行不记录作业：" + path.string() + "（", 0),
              0u)
        << journal.OpenNotice();
    EXPECT_NE(journal.OpenNotice().find(c.why), std::string::npos) << journal.OpenNotice();
    // An unusable place is reported, not treated as damage, so no file is renamed.
    EXPECT_EQ(SetAsideIn(dir.path()), fs::path()) << "nothing set aside";
    // The case with the current version number but missing columns is switched to write-ahead
    // logging first, so its bytes may change and it is not compared.
    if (c.leftAsFound && fs::is_regular_file(path)) {
      EXPECT_TRUE(test::ReadFileText(path) == before) << "the file is left as it was";
    }
    // Every operation does nothing, quietly.
    EXPECT_EQ(journal.BeginJob(SampleJob("a.plt", kNow)), 0);
    EXPECT_FALSE(journal.RecordProgress(1, {}));
    EXPECT_FALSE(journal.FinishJob(1, JobResult::kCompleted, "", kNow, {}));
    EXPECT_TRUE(journal.AbandonUnfinished(kNow).empty());
    EXPECT_TRUE(journal.History({}).empty());
    EXPECT_FALSE(journal.LatestCompleted("aa", 0).has_value());
    EXPECT_FALSE(journal.MeasuredPace(10).has_value());
    EXPECT_TRUE(journal.DailyTotals(0, kNow).empty());
  }
}

}  // namespace
}  // namespace jetdesk
