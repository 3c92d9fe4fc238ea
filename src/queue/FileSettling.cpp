/*
 * Tracks, for each path found by the last scan, since when it has looked the same. A path without
 * an identity is left out, and so counts as settled.
 */
#include "queue/FileSettling.h"

#include <optional>

namespace jetdesk {

void FileSettling::Observe(const std::vector<std::string>& paths, uint64_t nowMs) {
  std::map<std::string, Look> looks;
  for (const std::string& path : paths) {
    const std::optional<FileIdentity> identity = IdentityOf(path);
    if (!identity) continue;
    Look look{*identity, nowMs};
    const auto before = looks_.find(path);
    if (before != looks_.end() && before->second.identity == look.identity)
      look.sameSinceMs = before->second.sameSinceMs;
    looks.emplace(path, look);
  }
  looks_ = std::move(looks);
  lastScanMs_ = nowMs;
}

bool FileSettling::Settled(const std::string& path) const {
  const auto look = looks_.find(path);
  return look == looks_.end() || lastScanMs_ - look->second.sameSinceMs >= kSettledAfterMs;
}

}  // namespace jetdesk
