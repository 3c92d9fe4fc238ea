// Reprinting a job of the journal: the job's own bytes go back into the work directory,
// found by their hash, never by a name alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "journal/ArchiveFolder.h"
#include "journal/Sha256.h"
#include "queue/Reprint.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// The job's recorded bytes and a second text of the same length that draws another line, so the
// two hashes differ while a name alone cannot tell them apart.
constexpr std::string_view kPrinted = "IN;PU0,0;PD100,0;";
constexpr std::string_view kOther = "IN;PU0,0;PD0,100;";

// Where the job's file is now.
enum class FileNow { kInWorkDirectory, kElsewhere, kChangedInWorkDirectory, kGone };
// What the archive holds under the job's name.
enum class ArchiveNow { kNone, kSameBytes, kOtherBytes, kNoFolder };

struct ReprintCase {
  const char* name;
  FileNow file;
  ArchiveNow archive;
  ReprintOutcome outcome;
  const char* copyName;  // name of the file in the work directory afterwards; "" none made
};

class Reprint : public ::testing::TestWithParam<ReprintCase> {};

TEST_P(Reprint, PutsTheJobsOwnBytesBackIntoTheWorkDirectory) {
  const ReprintCase& c = GetParam();
  test::TempDir dir;
  const std::filesystem::path work = dir.path() / "work";
  const std::filesystem::path elsewhere = dir.path() / "elsewhere";
  const std::filesystem::path archive = dir.path() / "archive";
  for (const auto& folder : {work, elsewhere, archive}) std::filesystem::create_directory(folder);
  // Only kElsewhere puts the job's file outside the work directory; every other case records a
  // path inside it.
  const std::filesystem::path folder = c.file == FileNow::kElsewhere ? elsewhere : work;
  JobRow job;
  job.id = 1;
  job.job.filePath = (folder / "shirt.plt").string();
  // The job always records the hash of kPrinted, whatever the file under its path holds
  // afterwards.
  job.job.contentHash = Sha256Hex(kPrinted);
  // kGone writes nothing; kChangedInWorkDirectory writes kOther under the job's own name, so the
  // name matches and the hash does not.
  if (c.file != FileNow::kGone) {
    dir.WriteFile(std::filesystem::relative(job.job.filePath, dir.path()).string(),
                  c.file == FileNow::kChangedInWorkDirectory ? kOther : kPrinted);
  }
  // The archived copy goes where ArchivedCopyPath puts it for this hash and path; with kOtherBytes
  // the location is right but the bytes are not, so ReprintJob must check the hash.
  if (c.archive == ArchiveNow::kSameBytes || c.archive == ArchiveNow::kOtherBytes) {
    const auto archived = ArchivedCopyPath(archive, job.job.contentHash, job.job.filePath);
    dir.WriteFile(std::filesystem::relative(archived, dir.path()).string(),
                  c.archive == ArchiveNow::kSameBytes ? kPrinted : kOther);
  }
  // kNoFolder is passed as an empty archive folder string.
  const std::string archiveFolder = c.archive == ArchiveNow::kNoFolder ? "" : archive.string();

  const ReprintResult result = ReprintJob(job, work.string(), archiveFolder);

  EXPECT_EQ(result.outcome, c.outcome);
  const std::string copyName = c.copyName;
  // The copy must hold kPrinted even where the work directory or the archive also holds kOther.
  if (!copyName.empty()) {
    EXPECT_EQ(std::filesystem::path(result.path), work / copyName);
    EXPECT_EQ(test::ReadFileText(work / copyName), kPrinted) << "the job's bytes, not others";
  }
  // A job still in the work directory is not copied; its own path comes back.
  if (c.outcome == ReprintOutcome::kAlreadyListed) {
    EXPECT_EQ(result.path, job.job.filePath);
  }
  // Nothing but the copy, if one was made, appears in the work directory.
  const bool fileInWork =
      c.file == FileNow::kInWorkDirectory || c.file == FileNow::kChangedInWorkDirectory;
  // still_in_the_work_directory names shirt.plt yet makes no copy. For
  // name_taken_by_other_bytes_archived: the changed shirt.plt plus the copy shirt_1.plt gives 2
  // files.
  const bool copied = !copyName.empty() && c.outcome != ReprintOutcome::kAlreadyListed;
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(work)) ++files;
  EXPECT_EQ(files, size_t{fileInWork} + size_t{copied});
}

// The last argument turns each case's name into its test's name.
INSTANTIATE_TEST_SUITE_P(
    Reprint, Reprint,
    ::testing::Values(ReprintCase{"still_in_the_work_directory", FileNow::kInWorkDirectory,
                                  ArchiveNow::kSameBytes, ReprintOutcome::kAlreadyListed,
                                  "shirt.plt"},
                      ReprintCase{"printed_from_elsewhere", FileNow::kElsewhere, ArchiveNow::kNone,
                                  ReprintOutcome::kCopiedFromFile, "shirt.plt"},
                      ReprintCase{"gone_and_archived", FileNow::kGone, ArchiveNow::kSameBytes,
                                  ReprintOutcome::kCopiedFromArchive, "shirt.plt"},
                      ReprintCase{"name_taken_by_other_bytes_archived",
                                  FileNow::kChangedInWorkDirectory, ArchiveNow::kSameBytes,
                                  ReprintOutcome::kCopiedFromArchive, "shirt_1.plt"},
                      ReprintCase{"archived_copy_holds_other_bytes", FileNow::kGone,
                                  ArchiveNow::kOtherBytes, ReprintOutcome::kArchiveDiffers, ""},
                      ReprintCase{"gone_not_archived", FileNow::kGone, ArchiveNow::kNone,
                                  ReprintOutcome::kGone, ""},
                      ReprintCase{"gone_no_archive_folder", FileNow::kGone, ArchiveNow::kNoFolder,
                                  ReprintOutcome::kGone, ""}),
    [](const ::testing::TestParamInfo<ReprintCase>& param) { return param.param.name; });

TEST(Reprint, NoWorkDirectoryToCopyIntoIsAFailedCopy) {
  test::TempDir dir;
  JobRow job;
  job.job.filePath = dir.WriteFile("shirt.plt", kPrinted).string();
  job.job.contentHash = Sha256Hex(kPrinted);
  // With an empty work directory there is nowhere to copy to, so the outcome is kCopyFailed and
  // the path stays the job's own file.
  const ReprintResult result = ReprintJob(job, "", "");
  EXPECT_EQ(result.outcome, ReprintOutcome::kCopyFailed);
  EXPECT_EQ(result.path, job.job.filePath);
}

}  // namespace
}  // namespace jetdesk
