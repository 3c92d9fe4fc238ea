#pragma once
// The archive folder: where a printed plot file goes instead of being deleted, when one is
// configured, so that a job of the journal can be printed again after its file was retired.
// A copy is named by its content, so every job that printed those bytes finds it:
//
//   <archive folder>/<first 16 hex digits of the SHA-256>-<file name>
//
// Copies are kept for a number of days from when they were archived (their modification
// time is set to that moment), then pruned.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace jetdesk {

// Hex digits of the content hash that open an archived copy's name.
inline constexpr size_t kArchiveHashDigits = 16;

// Where the copy of a file with `contentHash` and path `filePath` (its name is what counts;
// '\\' and '/' both separate folders) lies in `archiveFolder`.
std::filesystem::path ArchivedCopyPath(const std::filesystem::path& archiveFolder,
                                       std::string_view contentHash, std::string_view filePath);

// Moves the printed file `filePath` to its ArchivedCopyPath, making the folder (for the user
// alone) when missing and replacing a copy of the same content and name; the copy's
// modification time becomes now. Within one file system the file is renamed; across file
// systems it is copied, the copy flushed to the disk, and only then the file deleted. True
// when the file is in the archive and gone from its place; false leaves it where it was (a
// copy half made is removed).
bool MoveIntoArchive(const std::filesystem::path& archiveFolder, std::string_view contentHash,
                     const std::filesystem::path& filePath);

// Deletes the archived copies (files whose names open with kArchiveHashDigits hex digits
// and '-') last modified before `keptSince`; other files are left alone. Returns how many
// went; a folder that is missing or cannot be read counts as empty.
int PruneArchive(const std::filesystem::path& archiveFolder,
                 std::filesystem::file_time_type keptSince);

}  // namespace jetdesk
