/*
 * Reads the configuration from its file, saves it there, and sends the service's run-time
 * correction.
 */
#include "configview/SettingsKeeper.h"

#include <string>

namespace jetdesk {

PrintConfig SettingsKeeper::FromFile() const {
  PrintConfig config;
  config.Load(configPath_);
  return config;
}

bool SettingsKeeper::Save(const PrintConfig& config) {
  const bool saved = config.Save(configPath_);
  // Kept even when writing fails, so the next job still uses the edited record.
  Keep(config);
  if (!saved) prompt_.ShowMessage(std::string(kSettingsNotSaved) + configPath_.string());
  return saved;
}

void SettingsKeeper::SendCorrectionBeforeNextJob() {
  const PrintConfig settings = service_.Settings();
  service_.SendCorrection(settings.EdLRCrcValue, settings.CrcAddorSub);
}

}  // namespace jetdesk
