#pragma once
// Where the job journal lives: in the user's data folder, since it is the program's record
// of what it printed rather than a setting.

#include <filesystem>
#include <string>

namespace jetdesk {

// Name of the journal's database file.
inline constexpr const char* kJournalFileName = "journal.sqlite";

// What decides where the journal is.
struct JournalLocationInputs {
  std::string xdgDataHome;        // $XDG_DATA_HOME as set; empty when unset
  std::filesystem::path homeDir;  // the user's home folder
};

// jetdesk/journal.sqlite in the user's data folder: $XDG_DATA_HOME when that is an absolute
// path, ~/.local/share when it is unset, empty or relative. Opening the journal makes the
// folder (for the user alone).
std::filesystem::path ChooseJournalPath(const JournalLocationInputs& inputs);
// ChooseJournalPath for this process's environment.
std::filesystem::path DefaultJournalPath();

}  // namespace jetdesk
