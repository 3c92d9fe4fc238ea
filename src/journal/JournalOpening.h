#pragma once
// Opening the journal's database so that, whatever lies at its path, the program goes on
// printing: a damaged file is set aside and a new journal started; a place that cannot be
// written leaves no journal at all; either way a note for the log says what happened.

#include <cstdint>
#include <filesystem>
#include <string>

#include "journal/Sqlite.h"

namespace jetdesk {

// How long a writer waits for another program's transaction before giving up, ms. Every
// transaction of the journal is a row or two, so a wait this long means something is stuck.
inline constexpr int kJournalBusyTimeoutMs = 1000;

struct OpenedJournalDatabase {
  SqliteDb db;           // the journal, at the current schema; null when nothing can be recorded
  bool walMode = false;  // the file is in write-ahead-log mode
  std::string notice;    // for the log: a file set aside or why nothing is recorded; empty
                         // when the journal opened as it was
};

// Opens the journal at `path`, making its folder (for the user alone) when missing. A file
// that is not a database, is shorter than its header says, holds tables of another kind,
// or fails PRAGMA quick_check is renamed with SetAside (the time in its name is `nowMs`, ms
// since the epoch) and a new one is made. The full check reads every page, far too slow
// for every start with a long journal, so it runs only when a write-ahead log was left
// behind: after a run that ended without closing the journal, the one time damage is to be
// expected. A journal of a later program is left untouched and not used.
OpenedJournalDatabase OpenJournalDatabase(const std::filesystem::path& path, int64_t nowMs);

}  // namespace jetdesk
