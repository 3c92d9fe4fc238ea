#pragma once
// What the benchmarks share: the generated 1.8 m x 20 m marker as a file, and a prompt
// that nobody reads.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "MarkerGenerator.h"
#include "platform/UserPrompt.h"

namespace jetdesk::bench {

// The marker every benchmark reads: a full roll, fixed seed.
inline constexpr MarkerOptions kRollMarker{1.8, 20.0, 1};

// Path of the marker, written to the temporary folder on first use and removed at exit.
inline const std::string& MarkerFilePath() {
  struct File {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("jetdesk-bench-marker-" + std::to_string(getpid()) + ".plt");
    File() {
      std::string bytes;
      if (!WriteMarker(kRollMarker, bytes)) std::abort();
      std::ofstream(path, std::ios::binary) << bytes;
    }
    ~File() { std::filesystem::remove(path); }
  };
  static const File file;
  static const std::string path = file.path.string();
  return path;
}

// Answers every question with Yes and shows nothing.
class QuietPrompt final : public UserPrompt {
 public:
  void ShowMessage(std::string_view) override {}
  bool AskYesNo(std::string_view) override { return true; }
};

}  // namespace jetdesk::bench
