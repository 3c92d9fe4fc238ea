#pragma once
// Whether a plot file in the work directory has been completely written. A CAD program
// writes a marker over seconds, and a copy can stall for a moment; a file is taken as
// finished once it has looked the same (same file, size and modification time) for
// kSettledAfterMs, seen by at least two scans, so a half-written marker is never printed.
// Files found at start-up settle like any other.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/FileIdentity.h"

namespace jetdesk {

// How long a file must stay unchanged to count as completely written, ms.
inline constexpr uint64_t kSettledAfterMs = 3000;

class FileSettling {
 public:
  // Records how every file a scan found looks at `nowMs` (Clock ms).
  void Observe(const std::vector<std::string>& paths, uint64_t nowMs);
  // True when `path` has looked the same for at least kSettledAfterMs up to the last
  // scan, or was not found by the last one (a vanished file is left to fail when its
  // entry starts).
  bool Settled(const std::string& path) const;

 private:
  struct Look {
    FileIdentity identity;     // how the file looked
    uint64_t sameSinceMs = 0;  // the first scan that saw it look so, Clock ms
  };
  std::map<std::string, Look> looks_;  // by full path, files of the last scan only
  uint64_t lastScanMs_ = 0;            // when the last scan ran, Clock ms
};

}  // namespace jetdesk
