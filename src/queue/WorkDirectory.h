#pragma once
// The work directory as the watcher sees it: which file names are plot files, which of
// them the folder holds and in what order, and copying a file in without overwriting.
// Names are matched as the Windows file system matches them (case-insensitive, and also
// through 8.3 short names), so a folder shared with Windows CAD programs behaves the same.
// Paths are UTF-8; nothing here throws.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace jetdesk {

// What the watcher finds at the work directory's path.
enum class FolderState {
  kUnset,       // the path is empty: nothing is watched
  kReady,       // a folder that can be listed
  kMissing,     // nothing at that path
  kNotAFolder,  // something other than a folder
  kUnreadable,  // a folder that cannot be listed
};

// The state of `workDirectory` now.
FolderState StateOfWorkDirectory(const std::string& workDirectory);

// What the operator is told when the work directory `workDirectory` is found in `state`.
std::string WorkDirectoryNotice(FolderState state, const std::string& workDirectory);

// Plot-file patterns of the scan, in scan order: "*.plt", "*.spl", "*.hpg", "*.pla",
// "*.hpgl", "*.prt", "*.PRT", "*.pmd", "*.0**", then "*.dxf" (DXF pattern files).
const std::vector<std::string>& ScanPatterns();

// The scan patterns without "*.prt", as the start-up file manager lists them.
const std::vector<std::string>& StartupPatterns();

// Whether the file name `name` (no folder) matches `pattern`: '*' takes any run of
// characters, '?' exactly one character, letters compare without case (ASCII letters;
// other bytes exactly). A name also matches through its short name: a pattern "*.xyz"
// with a three-character extension free of wildcards takes every longer extension that
// begins with it ("a.hpgl" matches "*.hpg"), because the short name of "a.hpgl" is
// "A~1.HPG". The extension is what follows the last '.'.
bool MatchesPlotPattern(std::string_view name, std::string_view pattern);

// The work directory with the platform separator appended unless it already ends with
// one; a found file's full path is this prefix plus its name. An empty work directory
// gives an empty prefix (there is no folder to name).
std::string DirectoryPrefix(const std::string& workDirectory);

// Full paths (prefix plus name) of the regular files directly in `workDirectory` that
// match `patterns`: pattern by pattern in the given order, and for one pattern in the
// order of their names compared without case, as NTFS lists a folder. A file matched by
// several patterns appears once, at its first pattern. A missing or unreadable folder, or
// an empty path, gives no files; an error part-way keeps the files read before it.
std::vector<std::string> FindPlotFiles(const std::string& workDirectory,
                                       const std::vector<std::string>& patterns);

// What giving a file one name in the work directory came to.
enum class NamePlacement {
  kPlaced,     // the file has that name now
  kNameTaken,  // a file of that name is there and was not touched: try the next name
  kFailed,     // give up; nothing is left behind
};

// Gives a file the name `name` in `workDirectory` or, when that name is taken, base + "_N."
// + extension (split at the last '.'; a name without '.' gets "_N" appended) for the first
// N = 1, 2, 3 … that is free, as Add files names its copies. `place` puts the file at the
// full path it is given and must never replace a file there (an exclusive create, a rename
// that does not replace). Returns the full path it was placed at; empty when `place` failed
// or the work directory or the name is empty.
std::string PlaceUnderFreeName(const std::string& workDirectory, const std::string& name,
                               const std::function<NamePlacement(const std::string&)>& place);

// Copies the file `source` into `workDirectory` under its own name or, when that name is
// taken, as base + "_N." + extension (split at the last '.'; a name without '.' gets
// "_N" appended) for the first N = 1, 2, 3 … that is free. Never overwrites a file, also
// not one that another program creates meanwhile. Returns the full path of the copy, or
// an empty string when nothing was copied (source not a readable regular file, empty or
// missing work directory, write error; a partly written copy is removed).
std::string CopyIntoWorkDirectory(const std::string& source, const std::string& workDirectory);
// The same, the copy named after `name` instead of the source's own name.
std::string CopyIntoWorkDirectory(const std::string& source, const std::string& workDirectory,
                                  const std::string& name);

}  // namespace jetdesk
