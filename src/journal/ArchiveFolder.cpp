#include "journal/ArchiveFolder.h"

#include <string>

#include "platform/ProgramPaths.h"

namespace jetdesk {

std::filesystem::path ArchivedCopyPath(const std::filesystem::path& archiveFolder,
                                       std::string_view contentHash, std::string_view filePath) {
  const std::string_view prefix = contentHash.substr(0, kArchiveHashDigits);
  return archiveFolder / (std::string(prefix) + "-" + std::string(FileNameOf(filePath)));
}

}  // namespace jetdesk
