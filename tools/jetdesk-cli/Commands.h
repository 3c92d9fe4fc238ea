#pragma once
// The commands of jetdesk-cli. Each returns the process exit status and writes its
// errors to stderr.

#include <filesystem>
#include <string>
#include <vector>

namespace jetdesk::cli {

// Options every command shares.
struct GlobalOptions {
  std::filesystem::path configPath;  // config.ini to use
};

// One summary line per plot file.
int RunInfo(const GlobalOptions& options, const std::vector<std::string>& files);
// Every stroke of one plot file as the reader leaves it.
int RunDump(const GlobalOptions& options, const std::string& file);
// Every field of the configuration record, NAME=value.
int RunConfigShow(const GlobalOptions& options);

}  // namespace jetdesk::cli
