/*
 * Compares ARCHIVEPATH with the work folder through SameFolder, and on a match reports no archive
 * folder, so printed files are handled as unarchived.
 */
#include "config/ArchiveSetting.h"

#include "platform/ProgramPaths.h"

namespace jetdesk {

bool ArchiveIsWorkFolder(const PrintConfig& config) {
  return ArchiveIsWorkFolder(config, config.WORKPATH);
}

bool ArchiveIsWorkFolder(const PrintConfig& config, const std::string& workFolder) {
  return SameFolder(config.ARCHIVEPATH, workFolder);
}

std::string ArchiveFolderInUse(const PrintConfig& config) {
  return ArchiveIsWorkFolder(config) ? std::string() : config.ARCHIVEPATH;
}

}  // namespace jetdesk
