#pragma once
// Putting a new file into a folder so that nobody watching the folder sees half of it: it
// is written under a hidden temporary name and then renamed to its own name, never over
// a file that is there.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace jetdesk {

struct StdioCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;

// A new file opened for writing.
struct TemporaryFile {
  std::filesystem::path path;  // where it is
  StdioFile file;              // open for writing; null when none could be made
};

// Makes a new file in `folder` named `prefix` followed by random characters, which no
// other file had, mode 0600. `file` is null when it cannot be made.
TemporaryFile CreateTemporaryFile(const std::filesystem::path& folder, const std::string& prefix);

// What renaming without replacing came to.
enum class RenameResult {
  kRenamed,    // the file now has the new name
  kNameTaken,  // a file of that name is there; nothing changed
  kFailed,     // nothing changed (no such file, another file system, no permission)
};

// Renames `from` to `to`, atomically and only when nothing is called `to`, even when
// another program makes such a file at the same instant.
RenameResult RenameWithoutReplacing(const std::filesystem::path& from,
                                    const std::filesystem::path& to);

}  // namespace jetdesk
