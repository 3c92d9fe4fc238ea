#include "journal/JournalPath.h"

#include <cstdlib>

#include "platform/ProgramPaths.h"

namespace jetdesk {

std::filesystem::path ChooseJournalPath(const JournalLocationInputs& inputs) {
  // A relative $XDG_DATA_HOME would depend on the folder the program starts in.
  const std::filesystem::path xdg(inputs.xdgDataHome);
  const std::filesystem::path dataHome = xdg.is_absolute() ? xdg : inputs.homeDir / ".local/share";
  return dataHome / kConfigFolderName / kJournalFileName;
}

std::filesystem::path DefaultJournalPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  return ChooseJournalPath({xdg != nullptr ? xdg : "", HomeDir()});
}

}  // namespace jetdesk
