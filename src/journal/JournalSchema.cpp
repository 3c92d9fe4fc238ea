#include "journal/JournalSchema.h"

#include <array>

#include "journal/Sqlite.h"

namespace jetdesk {
namespace {

// Step n takes a file from version n to n + 1. A step, once released, never changes: files
// in users' hands were made by it.
constexpr std::array<const char*, kJournalSchemaVersion> kSchemaSteps = {
    // Version 1: one row per job with what was printed, its counts and how it ended.
    "CREATE TABLE jobs ("
    " id INTEGER PRIMARY KEY,"
    " file_path TEXT NOT NULL,"
    " file_name TEXT NOT NULL,"
    " content_hash TEXT NOT NULL,"
    " file_bytes INTEGER NOT NULL,"
    " file_mtime_ns INTEGER NOT NULL,"
    " copies INTEGER NOT NULL,"
    " start_cm REAL NOT NULL,"
    " start_ms INTEGER NOT NULL,"
    " end_ms INTEGER,"
    " bands_accepted INTEGER NOT NULL DEFAULT 0,"
    " bands_total INTEGER NOT NULL,"
    " frames_sent INTEGER NOT NULL DEFAULT 0,"
    " paper_m REAL NOT NULL,"
    " result TEXT CHECK (result IN"
    "  ('completed', 'cancelled', 'controller-ended', 'link-lost', 'abandoned')));"
    "CREATE INDEX jobs_by_start ON jobs (start_ms);"
    "CREATE INDEX jobs_by_end ON jobs (end_ms);",

    // Version 2: resends, the band height (for resuming), dots fired per cartridge and the
    // reason a job ended; the content hash indexed for finding duplicates.
    "ALTER TABLE jobs ADD COLUMN resends INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE jobs ADD COLUMN band_units INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE jobs ADD COLUMN dots_1 INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE jobs ADD COLUMN dots_2 INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE jobs ADD COLUMN dots_3 INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE jobs ADD COLUMN dots_4 INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE jobs ADD COLUMN reason TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX jobs_by_hash ON jobs (content_hash, end_ms);",
};

// PRAGMA takes no bound parameters; the text is built from the program's own constant.
const std::string kSetCurrentVersion =
    "PRAGMA user_version = " + std::to_string(kJournalSchemaVersion);

// Reads one integer answer of `sql`; false when the statement fails.
bool ReadInteger(sqlite3* db, const char* sql, int64_t& value, int& code) {
  SqliteStatement statement(db, sql);
  if (!statement.Prepared()) {
    code = sqlite3_extended_errcode(db);
    return false;
  }
  code = statement.ForEachRow([&](const SqliteStatement& row) { value = row.Int(0); });
  return code == SQLITE_DONE;
}

SchemaOutcome Failure(sqlite3* db, int code, int foundVersion) {
  return {SchemaState::kFailed, foundVersion, code, LastErrorOf(db)};
}

// Inside the write transaction: from `version` to the current one.
SchemaOutcome UpgradeLocked(sqlite3* db, int version) {
  if (version == 0) {
    int64_t tables = 0;
    int code = SQLITE_OK;
    if (!ReadInteger(db, "SELECT count(*) FROM sqlite_master", tables, code)) {
      return Failure(db, code, version);
    }
    if (tables > 0) return {SchemaState::kForeign, version, 0, {}};
  }
  for (int step = version; step < kJournalSchemaVersion; ++step) {
    const int code = ExecuteFixed(db, kSchemaSteps[static_cast<size_t>(step)]);
    if (code != SQLITE_OK) return Failure(db, code, version);
  }
  const int code = ExecuteFixed(db, kSetCurrentVersion.c_str());
  if (code != SQLITE_OK) return Failure(db, code, version);
  return {SchemaState::kCurrent, version, 0, {}};
}

}  // namespace

SchemaOutcome BringSchemaUpToDate(sqlite3* db) {
  int64_t version = 0;
  int code = SQLITE_OK;
  // The usual case, a current journal, needs no lock.
  if (!ReadInteger(db, "PRAGMA user_version", version, code)) return Failure(db, code, 0);
  const auto found = static_cast<int>(version);
  if (found == kJournalSchemaVersion) return {SchemaState::kCurrent, found, 0, {}};
  if (found < 0) return {SchemaState::kForeign, found, 0, {}};
  if (found > kJournalSchemaVersion) return {SchemaState::kNewer, found, 0, {}};

  code = ExecuteFixed(db, "BEGIN IMMEDIATE");
  if (code != SQLITE_OK) return Failure(db, code, static_cast<int>(version));
  // Another program may have brought it up to date while this one waited for the lock.
  SchemaOutcome outcome;
  if (!ReadInteger(db, "PRAGMA user_version", version, code)) {
    outcome = Failure(db, code, static_cast<int>(version));
  } else if (version >= kJournalSchemaVersion) {
    outcome = {version == kJournalSchemaVersion ? SchemaState::kCurrent : SchemaState::kNewer,
               static_cast<int>(version),
               0,
               {}};
  } else {
    outcome = UpgradeLocked(db, static_cast<int>(version));
  }
  if (outcome.state == SchemaState::kCurrent) {
    code = ExecuteFixed(db, "COMMIT");
    if (code == SQLITE_OK) return outcome;
    outcome = Failure(db, code, outcome.foundVersion);
  }
  ExecuteFixed(db, "ROLLBACK");
  return outcome;
}

}  // namespace jetdesk
