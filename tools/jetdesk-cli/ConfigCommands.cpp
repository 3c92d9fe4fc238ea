// config show: the configuration record as the program sees it.

#include <cstdio>

#include "Commands.h"
#include "JobSetup.h"
#include "config/PrintConfig.h"
#include "config/PrintConfigFields.h"

namespace jetdesk::cli {

int RunConfigShow(CommandSetup& setup) {
  // Loaded again, because only a load tells whether the file could be read.
  PrintConfig config;
  if (!config.Load(setup.options.configPath)) {
    std::fprintf(stderr, "jetdesk-cli: cannot read %s\n", setup.options.configPath.c_str());
    return kExitBadInput;
  }
  for (const auto& [name, value] : ListConfigFields(config)) {
    std::printf("%s=%s\n", name.c_str(), value.c_str());
  }
  return kExitOk;
}

}  // namespace jetdesk::cli
