#pragma once
// The archive folder: where a printed plot file goes instead of being deleted, when one is
// configured, so that a job of the journal can be printed again after its file was retired.
// A copy is named by its content, so every job that printed those bytes finds it:
//
//   <archive folder>/<first 16 hex digits of the SHA-256>-<file name>

#include <filesystem>
#include <string_view>

namespace jetdesk {

// Hex digits of the content hash that open an archived copy's name.
inline constexpr size_t kArchiveHashDigits = 16;

// Where the copy of a file with `contentHash` and path `filePath` (its name is what counts;
// '\\' and '/' both separate folders) lies in `archiveFolder`.
std::filesystem::path ArchivedCopyPath(const std::filesystem::path& archiveFolder,
                                       std::string_view contentHash, std::string_view filePath);

}  // namespace jetdesk
