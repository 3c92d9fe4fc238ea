#include "configview/SettingsKeeper.h"

#include <string>

#include "link/ControllerLink.h"

namespace jetdesk {

PrintConfig SettingsKeeper::FromFile() const {
  PrintConfig config;
  config.Load(configPath_);
  return config;
}

bool SettingsKeeper::Save(const PrintConfig& config) {
  const bool saved = config.Save(configPath_);
  Keep(config);
  if (!saved) prompt_.ShowMessage(std::string(kSettingsNotSaved) + configPath_.string());
  return saved;
}

void SettingsKeeper::SendCorrectionBeforeNextJob() {
  service_.SendCorrection();
}

}  // namespace jetdesk
