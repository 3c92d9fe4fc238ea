#include "queue/FileSettling.h"

#include <system_error>

namespace jetdesk {

void FileSettling::Observe(const std::vector<std::string>& paths) {
  std::map<std::string, Look> looks;
  for (const std::string& path : paths) {
    std::error_code error;
    Look look;
    look.bytes = std::filesystem::file_size(path, error);
    if (error) continue;
    look.modified = std::filesystem::last_write_time(path, error);
    if (error) continue;
    const auto before = looks_.find(path);
    look.unchanged = before != looks_.end() && before->second.bytes == look.bytes &&
                     before->second.modified == look.modified;
    looks.emplace(path, look);
  }
  looks_ = std::move(looks);
}

bool FileSettling::Settled(const std::string& path) const {
  const auto look = looks_.find(path);
  return look == looks_.end() || look->second.unchanged;
}

}  // namespace jetdesk
