#include "journal/ArchiveFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <system_error>

#include "platform/ProgramPaths.h"

namespace jetdesk {
namespace {

// Added to a copy's name while it is being written across file systems.
constexpr const char* kPartialSuffix = ".partial";

// Flushes the file or folder at `path` to the disk. False when it cannot be opened or
// flushed.
bool FlushToDisk(const std::filesystem::path& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool flushed = ::fsync(fd) == 0;
  ::close(fd);
  return flushed;
}

// Copies `from` to `to` through a partial file that is flushed before it takes its name,
// so `to` is never a half copy. False (nothing left behind) on any failure.
bool CopyDurably(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::path partial = to;
  partial += kPartialSuffix;
  std::error_code error;
  const bool copied =
      std::filesystem::copy_file(from, partial, std::filesystem::copy_options::overwrite_existing,
                                 error) &&
      FlushToDisk(partial, false);
  if (copied) std::filesystem::rename(partial, to, error);
  if (!copied || error) {
    std::filesystem::remove(partial, error);
    return false;
  }
  return FlushToDisk(to.parent_path(), true);
}

bool IsArchivedCopyName(const std::string& name) {
  if (name.size() <= kArchiveHashDigits || name[kArchiveHashDigits] != '-') return false;
  for (size_t i = 0; i < kArchiveHashDigits; ++i) {
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path ArchivedCopyPath(const std::filesystem::path& archiveFolder,
                                       std::string_view contentHash, std::string_view filePath) {
  const std::string_view prefix = contentHash.substr(0, kArchiveHashDigits);
  return archiveFolder / (std::string(prefix) + "-" + std::string(FileNameOf(filePath)));
}

bool MoveIntoArchive(const std::filesystem::path& archiveFolder, std::string_view contentHash,
                     const std::filesystem::path& filePath) {
  if (contentHash.size() < kArchiveHashDigits || !MakePrivateFolders(archiveFolder)) return false;
  const std::filesystem::path copy =
      ArchivedCopyPath(archiveFolder, contentHash, filePath.string());
  std::error_code error;
  std::filesystem::rename(filePath, copy, error);
  if (error) {
    // Another file system (or a rename refused): the file goes only once its copy is safe.
    if (!CopyDurably(filePath, copy)) return false;
    std::filesystem::remove(filePath, error);
    if (error) {
      std::filesystem::remove(copy, error);
      return false;
    }
  }
  // Kept from now on; a failure here only shortens or lengthens its stay.
  std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now(), error);
  return true;
}

int PruneArchive(const std::filesystem::path& archiveFolder,
                 std::filesystem::file_time_type keptSince) {
  int pruned = 0;
  std::error_code error;
  std::filesystem::directory_iterator it(archiveFolder, error);
  if (error) return 0;
  for (const std::filesystem::directory_entry& entry : it) {
    if (!entry.is_regular_file(error) || !IsArchivedCopyName(entry.path().filename().string())) {
      continue;
    }
    const std::filesystem::file_time_type modified = entry.last_write_time(error);
    if (error || modified >= keptSince) continue;
    if (std::filesystem::remove(entry.path(), error) && !error) ++pruned;
  }
  return pruned;
}

}  // namespace jetdesk
