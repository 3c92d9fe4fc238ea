/*
 * Finds bytes that match a journal job's content hash and puts them where the print service lists
 * files. The job's own path is tried first, then its copy in the archive folder. A match already
 * in the work directory is left as it is. Any other match is copied in under the job's file name.
 */
#include "queue/Reprint.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "journal/ArchiveFolder.h"
#include "journal/Sha256.h"
#include "queue/WorkDirectory.h"

namespace jetdesk {
namespace {

// True when `path` is a regular file whose bytes hash to `contentHash`.
bool HoldsContent(const std::filesystem::path& path, const std::string& contentHash) {
  std::error_code error;
  // A missing file, a folder or an unreadable status each counts as not holding the content; the
  // error itself is dropped.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  // A file that yields no hash never matches.
  const std::optional<std::string> hash = Sha256HexOfFile(path);
  return hash && *hash == contentHash;
}

// True when the folder of `file` is `workDirectory` itself (through any link or spelling).
bool InWorkDirectory(const std::filesystem::path& file, const std::string& workDirectory) {
  if (workDirectory.empty()) return false;
  std::error_code error;
  // Equivalence needs both paths to exist; any error counts as outside the work directory.
  return std::filesystem::equivalent(file.parent_path(), workDirectory, error) && !error;
}

ReprintResult CopiedIn(const std::filesystem::path& source, const JobRow& job,
                       const std::string& workDirectory, ReprintOutcome copied) {
  // The copy is named after the job's recorded file, not after `source`, so an archived copy goes
  // in under the job's own name.
  const std::string name = std::filesystem::path(job.job.filePath).filename().string();
  const std::string copy = CopyIntoWorkDirectory(source.string(), workDirectory, name);
  if (copy.empty()) return {ReprintOutcome::kCopyFailed, source.string()};
  return {copied, copy};
}

}  // namespace

ReprintResult ReprintJob(const JobRow& job, const std::string& workDirectory,
                         const std::string& archiveFolder) {
  const std::filesystem::path file(job.job.filePath);
  const std::string& hash = job.job.contentHash;
  if (HoldsContent(file, hash)) {
    if (InWorkDirectory(file, workDirectory))
      return {ReprintOutcome::kAlreadyListed, file.string()};
    return CopiedIn(file, job, workDirectory, ReprintOutcome::kCopiedFromFile);
  }
  if (archiveFolder.empty()) return {ReprintOutcome::kGone, {}};
  const std::filesystem::path archived = ArchivedCopyPath(archiveFolder, hash, job.job.filePath);
  std::error_code error;
  // A missing archived copy counts as gone, while one present with other bytes is reported apart.
  if (!std::filesystem::exists(archived, error)) return {ReprintOutcome::kGone, {}};
  if (!HoldsContent(archived, hash)) return {ReprintOutcome::kArchiveDiffers, {}};
  return CopiedIn(archived, job, workDirectory, ReprintOutcome::kCopiedFromArchive);
}

}  // namespace jetdesk
