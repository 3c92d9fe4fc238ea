/*
 * Helpers shared by the journal tests: fixed UTC instants, sample jobs, a direct SQLite connection
 * for shaping or inspecting a journal file, a forked run that is killed mid-work, and a time zone
 * set for one scope. RawDatabase works beside JobJournal on the same file, and ScopedTimeZone
 * changes local-time conversion for the whole process until it is destroyed.
 */
#include "JournalTestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "journal/Sha256.h"

namespace jetdesk::test {

int64_t UtcMs(int year, int month, int day, int hour, int minute, int second) {
  std::tm utc{};
  utc.tm_year = year - 1900;
  utc.tm_mon = month - 1;
  utc.tm_mday = day;
  utc.tm_hour = hour;
  utc.tm_min = minute;
  utc.tm_sec = second;
  // timegm reads the fields as UTC whatever TZ is set to, and the multiplication is done in 64
  // bits.
  return int64_t{timegm(&utc)} * 1000;
}

JobStart SampleJob(const std::string& name, int64_t startedMs, const std::string& content) {
  JobStart job;
  job.filePath = "/work/markers/" + name;
  // Hashing the name when no content is given gives each name its own content. Passing the same
  // content makes different names share one hash.
  job.contentHash = Sha256Hex(content.empty() ? name : content);
  job.fileBytes = 52'428'800;
  job.fileModifiedNs = 1'709'307'005'123'456'789;
  job.copies = 2;
  job.startCm = 12.5f;
  job.startedMs = startedMs;
  job.bandsTotal = 40;
  job.bandHeightUnits = 500;
  job.paperM = 5.0;
  return job;
}

RawDatabase::RawDatabase(const std::filesystem::path& path) {
  EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
}

RawDatabase::~RawDatabase() {
  sqlite3_close(db_);
}

bool RawDatabase::Execute(const std::string& sql) {
  char* error = nullptr;
  // sqlite3_exec runs every statement in the string, so one call can build a schema and set
  // user_version.
  const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(code, SQLITE_OK) << (error != nullptr ? error : "") << " in " << sql;
  sqlite3_free(error);
  return code == SQLITE_OK;
}

// Returns the first column of the first row as text, and empty on a failed prepare, no row, or
// NULL.
std::string RawDatabase::Answer(const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  std::string answer;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    if (text != nullptr) answer = text;
  }
  sqlite3_finalize(statement);
  return answer;
}

// SIGKILL ends the child without running any destructor, so the journal is left as a crash leaves
// it.
void RunThenKill(const std::filesystem::path& path, const std::function<void(JobJournal&)>& work) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    JobJournal journal = JobJournal::Open(path, UtcMs(2024, 3, 1, 8, 0));
    work(journal);
    ::raise(SIGKILL);
    ::_exit(1);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  // The old value is copied because setenv may invalidate the pointer that getenv returned.
  const char* old = std::getenv("TZ");
  hadZone_ = old != nullptr;
  if (hadZone_) oldZone_ = old;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

// Restores or removes TZ, then calls tzset so that later conversions stop using the test's zone.
ScopedTimeZone::~ScopedTimeZone() {
  if (hadZone_) {
    ::setenv("TZ", oldZone_.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace jetdesk::test
