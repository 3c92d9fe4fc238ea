// history and reprint: the job journal read back.

#include <cstdio>

#include "Commands.h"
#include "JobSetup.h"

namespace jetdesk::cli {

int RunHistory(CommandSetup& /*setup*/, const HistoryOptions& /*history*/) {
  std::fprintf(stderr, "jetdesk-cli: history is not available yet\n");
  return kExitFailed;
}

int RunReprint(CommandSetup& /*setup*/, const ReprintOptions& /*reprint*/) {
  std::fprintf(stderr, "jetdesk-cli: reprint is not available yet\n");
  return kExitFailed;
}

}  // namespace jetdesk::cli
