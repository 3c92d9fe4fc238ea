#pragma once
// What the journal's tests share: sample jobs, a connection of the test's own to a journal
// file, a run killed mid-job, and a fixed time zone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "journal/JobJournal.h"

struct sqlite3;

namespace jetdesk::test {

// ms since the epoch of a UTC calendar time.
int64_t UtcMs(int year, int month, int day, int hour, int minute, int second = 0);

// A job of the plot file `name` (in /work/markers) whose content hashes to a text derived
// from `content`, started at `startedMs`.
JobStart SampleJob(const std::string& name, int64_t startedMs, const std::string& content = "");

// A connection of the test's own, for looking at what the journal wrote or for writing a
// file as another program would.
class RawDatabase {
 public:
  explicit RawDatabase(const std::filesystem::path& path);
  ~RawDatabase();
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;
  // Runs SQL written in the test; false on failure.
  bool Execute(const std::string& sql);
  // The first column of the first row of `sql` as text; empty when there is none.
  std::string Answer(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
};

// Runs `work` on the journal at `path` in a child process, then kills the child with
// SIGKILL before it closes anything, as `kill -9` or a crash would.
void RunThenKill(const std::filesystem::path& path, const std::function<void(JobJournal&)>& work);

// Sets the local time zone (a POSIX TZ text) for the object's life.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool hadZone_ = false;  // TZ was set before
  std::string oldZone_;   // its value then
};

// China's time zone, eight hours ahead of UTC, without daylight saving.
inline constexpr const char* kChinaTime = "CST-8";

}  // namespace jetdesk::test
