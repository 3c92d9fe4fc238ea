#pragma once
// Whether the archive folder of [JOURNAL] ARCHIVEPATH may be used. A printed file moved
// into the work folder under a new name would be found by the next scan and printed again,
// without end; so an archive folder that is the work folder (however spelt) turns
// archiving off, and printed files are handled as when no archive is set. The value in
// config.ini is left as the user wrote it.
//
// The check is made where the archive is used, on the settings in force then: the command
// line may replace the work folder after the load, and either folder may appear later.
// Only the work folder itself clashes: the scan lists the files directly in it, so an
// archive folder inside it is never scanned.

#include <string>
#include <string_view>

#include "config/PrintConfig.h"

namespace jetdesk {

// Said when the archive folder is the work folder.
inline constexpr std::string_view kArchiveIsWorkFolderMessage =
    "归档文件夹不能是工作目录，归档已关闭。";

// Whether ARCHIVEPATH is set and names the work folder WORKPATH.
bool ArchiveIsWorkFolder(const PrintConfig& config);
// Whether ARCHIVEPATH is set and names `workFolder` (UTF-8), a work folder being chosen.
bool ArchiveIsWorkFolder(const PrintConfig& config, const std::string& workFolder);

// The folder printed files go to: ARCHIVEPATH, or empty when none is set or it names the
// work folder (archiving off).
std::string ArchiveFolderInUse(const PrintConfig& config);

}  // namespace jetdesk
