#pragma once
// Printing a job of the journal again: the job's own bytes are put where the print service
// finds them, the work directory. A file still in the work directory with the content the
// job printed is already listed there and needs nothing; a file elsewhere, or one whose
// name now holds other bytes, is copied in from where those bytes still are: the file's
// own path, else the archive folder. The job's content hash decides; a name never does.

#include <string>

#include "journal/JobRecord.h"

namespace jetdesk {

// What reprinting a job came to.
enum class ReprintOutcome {
  kAlreadyListed,      // the file, unchanged, is still in the work directory: the service lists
                       // it (the window's Print, or the entry's start remark, prints it)
  kCopiedFromFile,     // the unchanged file, outside the work directory, was copied in
  kCopiedFromArchive,  // the file is gone or changed; its archived copy was copied in
  kArchiveDiffers,     // the file is gone or changed, and the archived copy under its name
                       // holds other bytes
  kGone,               // the file is gone or changed, and nothing is archived under its name
  kCopyFailed,         // the bytes were found but could not be copied into the work
                       // directory (no work directory, or a write error)
};

// The outcome and the file it concerns.
struct ReprintResult {
  ReprintOutcome outcome = ReprintOutcome::kGone;
  std::string path;  // kAlreadyListed: the file; kCopied…: the copy in the work directory;
                     // kCopyFailed: the file that could not be copied; else empty
};

// Puts `job`'s file back into `workDirectory` (UTF-8 paths; a taken name gets "_N", see
// CopyIntoWorkDirectory), looking in `archiveFolder` (empty: no archive) when its own file
// is gone or changed. Reads the candidate files whole to hash them.
ReprintResult ReprintJob(const JobRow& job, const std::string& workDirectory,
                         const std::string& archiveFolder);

}  // namespace jetdesk
