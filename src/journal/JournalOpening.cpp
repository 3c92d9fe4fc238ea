#include "journal/JournalOpening.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include "journal/JournalSchema.h"
#include "journal/JournalSetAside.h"
#include "journal/JournalTexts.h"
#include "platform/ProgramPaths.h"

namespace jetdesk {
namespace {

// Size the write-ahead log is cut back to after a checkpoint, bytes: it grows to about a
// thousand pages between checkpoints and need not keep more.
constexpr int64_t kWalSizeLimitBytes = int64_t{8} << 20;
// What quick_check answers for a whole database.
constexpr const char* kQuickCheckOk = "ok";

enum class Verdict {
  kUsable,    // open, checked and at the current schema
  kDamaged,   // to be set aside and replaced
  kUnusable,  // left as it is; nothing recorded
};

struct Attempt {
  Verdict verdict = Verdict::kUnusable;
  SqliteDb db;           // when usable
  bool walMode = false;  // when usable
  std::string why;       // when not usable
};

Attempt Refused(sqlite3* db, int code) {
  return {IsDamage(code) ? Verdict::kDamaged : Verdict::kUnusable, nullptr, false, LastErrorOf(db)};
}

// A non-empty write-ahead log at opening: the last program to use the journal did not close
// it (or another one has it open now).
bool LogLeftBehind(const std::filesystem::path& path) {
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(CompanionOf(path, kWalSuffix), ec);
  return !ec && bytes > 0;
}

// Runs `sql` and returns the text of its first answer row in `answer`; SQLite's code.
int FirstAnswer(sqlite3* db, const char* sql, std::string& answer) {
  SqliteStatement statement(db, sql);
  if (!statement.Prepared()) return sqlite3_extended_errcode(db);
  bool first = true;
  return statement.ForEachRow([&](const SqliteStatement& row) {
    if (first) answer = row.Text(0);
    first = false;
  });
}

// Reads the file's header and schema: enough to tell a database from anything else, and a
// cut-short file from a whole one, without reading the table.
int ReadSchema(sqlite3* db) {
  std::string tables;
  return FirstAnswer(db, "SELECT count(*) FROM sqlite_master", tables);
}

Attempt SchemaRefused(const SchemaOutcome& outcome) {
  switch (outcome.state) {
    case SchemaState::kCurrent:
      break;
    case SchemaState::kNewer:
      return {Verdict::kUnusable, nullptr, false, NewerJournalReason(outcome.foundVersion)};
    case SchemaState::kForeign:
      return {Verdict::kDamaged, nullptr, false, kNotAJournal};
    case SchemaState::kFailed:
      return {IsDamage(outcome.errorCode) ? Verdict::kDamaged : Verdict::kUnusable, nullptr, false,
              outcome.error};
  }
  return {};
}

Attempt TryOpen(const std::filesystem::path& path) {
  const bool checkEveryPage = LogLeftBehind(path);
  sqlite3* raw = nullptr;
  int code =
      sqlite3_open_v2(path.c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteDb db(raw);
  if (code != SQLITE_OK) return Refused(raw, code);
  sqlite3_extended_result_codes(raw, 1);
  // Until the file has passed its checks, closing must not copy the log into it: a damaged
  // journal is set aside with its log as they were found.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // A file the user may not write is opened read-only without complaint.
  if (sqlite3_db_readonly(raw, "main") == 1) {
    return {Verdict::kUnusable, nullptr, false, sqlite3_errstr(SQLITE_READONLY)};
  }
  sqlite3_busy_timeout(raw, kJournalBusyTimeoutMs);

  code = ReadSchema(raw);
  if (code != SQLITE_DONE) return Refused(raw, code);
  if (checkEveryPage) {
    std::string firstProblem;
    code = FirstAnswer(raw, "PRAGMA quick_check", firstProblem);
    if (code != SQLITE_DONE) return Refused(raw, code);
    if (firstProblem != kQuickCheckOk) return {Verdict::kDamaged, nullptr, false, firstProblem};
  }

  // The tables first: a database that is not a journal, or a later program's, is left
  // exactly as it was found.
  const SchemaOutcome schema = BringSchemaUpToDate(raw);
  if (schema.state != SchemaState::kCurrent) return SchemaRefused(schema);
  std::string mode;
  code = FirstAnswer(raw, "PRAGMA journal_mode = WAL", mode);
  if (code != SQLITE_DONE) return Refused(raw, code);

  const bool walMode = mode == "wal";
  // With a write-ahead log, NORMAL never corrupts the file, whether the program is killed or
  // the power fails: each commit is appended to the log with a checksum and a torn tail is
  // ignored on recovery. It only leaves the log unsynced between checkpoints, so a power
  // failure may take back the last commits; the writes that must survive it ask for FULL
  // themselves. Without the log, only FULL gives that promise.
  code = ExecuteFixed(raw, walMode ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
  if (code != SQLITE_OK) return Refused(raw, code);
  const std::string sizeLimit = "PRAGMA journal_size_limit = " + std::to_string(kWalSizeLimitBytes);
  code = ExecuteFixed(raw, sizeLimit.c_str());
  if (code != SQLITE_OK) return Refused(raw, code);
  // A journal closed whole leaves no log behind, so the next start need not read every page.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {Verdict::kUsable, std::move(db), walMode, {}};
}

OpenedJournalDatabase Opened(Attempt attempt, std::string notice) {
  return {std::move(attempt.db), attempt.walMode, std::move(notice)};
}

}  // namespace

OpenedJournalDatabase OpenJournalDatabase(const std::filesystem::path& path, int64_t nowMs) {
  const std::filesystem::path folder = path.parent_path();
  if (!folder.empty() && !MakePrivateFolders(folder)) {
    return {nullptr, false, NotRecordingNotice(path, FolderRefusedReason(folder, errno))};
  }
  Attempt first = TryOpen(path);
  if (first.verdict == Verdict::kUsable) return Opened(std::move(first), {});
  if (first.verdict == Verdict::kUnusable) {
    return {nullptr, false, NotRecordingNotice(path, first.why)};
  }

  const std::filesystem::path setAside = SetAsidePath(path, nowMs);
  std::string error;
  if (!SetAside(path, setAside, error)) {
    return {nullptr, false, NotRecordingNotice(path, AndThen(first.why, error))};
  }
  const std::string notice = SetAsideNotice(setAside, first.why);
  Attempt fresh = TryOpen(path);
  if (fresh.verdict != Verdict::kUsable) {
    return {nullptr, false, AndThen(notice, NotRecordingNotice(path, fresh.why))};
  }
  return Opened(std::move(fresh), notice);
}

}  // namespace jetdesk
