#pragma once
// Whether a plot file in the work directory has been completely written. A CAD program
// writes a marker over seconds; a file seen with the same size and modification time at
// two scans in a row is taken as finished, so a half-written marker is never printed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace jetdesk {

class FileSettling {
 public:
  // Records the size and modification time of every file a scan found.
  void Observe(const std::vector<std::string>& paths);
  // True when `path` looked the same at the last two scans, or was not found by the last
  // one (a vanished file is left to fail when its entry starts).
  bool Settled(const std::string& path) const;

 private:
  struct Look {
    std::uintmax_t bytes = 0;                    // size, bytes
    std::filesystem::file_time_type modified{};  // last modification
    bool unchanged = false;                      // the same at the scan before
  };
  std::map<std::string, Look> looks_;  // by full path, files of the last scan only
};

}  // namespace jetdesk
