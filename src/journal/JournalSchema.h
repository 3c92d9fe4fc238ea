#pragma once
// The journal's tables, numbered by PRAGMA user_version, and the steps that bring a file of
// any earlier number up to the current one without losing its rows.

#include <sqlite3.h>

#include <string>

namespace jetdesk {

// The schema this program writes.
inline constexpr int kJournalSchemaVersion = 2;

enum class SchemaState {
  kCurrent,  // at kJournalSchemaVersion, made so now or already
  kNewer,    // written by a later program: left untouched
  kForeign,  // a database of tables that are not a journal
  kFailed,   // the file could not be read or changed
};

struct SchemaOutcome {
  SchemaState state = SchemaState::kFailed;
  int foundVersion = 0;  // user_version the file had when opened
  int errorCode = 0;     // SQLite's code when kFailed
  std::string error;     // SQLite's words when kFailed
};

// Creates the tables in an empty database or migrates an older journal, in one
// transaction that holds the write lock, so two programs opening the same file at once do
// the work once and a failure leaves the file as it was.
SchemaOutcome BringSchemaUpToDate(sqlite3* db);

}  // namespace jetdesk
