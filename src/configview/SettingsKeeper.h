#pragma once
// Where the settings dialogs take the configuration from and where they leave it: the
// file, the print service's record (which a running job keeps until it is let go), and
// the mark that sends the run-time correction before the next job.

#include <filesystem>
#include <utility>

#include "config/PrintConfig.h"
#include "platform/UserPrompt.h"
#include "queue/QueueService.h"

namespace jetdesk {

// Shown when the configuration file cannot be written.
inline constexpr const char* kSettingsNotSaved = "无法保存设置文件：";

class SettingsKeeper {
 public:
  SettingsKeeper(QueueService& service, std::filesystem::path configPath, UserPrompt& prompt)
      : service_(service), configPath_(std::move(configPath)), prompt_(prompt) {}

  // The record as the dialogs last left it.
  PrintConfig Current() const { return service_.Settings(); }
  // The record as the file holds it.
  PrintConfig FromFile() const;
  // `config` becomes the record the next job uses.
  void Keep(const PrintConfig& config) { service_.ChangeSettings(config); }
  // Writes `config` to the file and keeps it. Says so when the file cannot be written,
  // and returns false.
  bool Save(const PrintConfig& config);
  // The run-time correction goes to the controller before the next job.
  void SendCorrectionBeforeNextJob();

  UserPrompt& Prompt() { return prompt_; }

 private:
  QueueService& service_;
  std::filesystem::path configPath_;  // config.ini in use
  UserPrompt& prompt_;                // for the warnings of the dialogs
};

}  // namespace jetdesk
