/*
 * Checks command-line values before a job starts and reports each problem on stderr. It checks
 * three things: that a start position parses as a number, that a configuration file loads, and
 * that an output path can be opened for writing. StartPositionError returns its message instead of
 * printing it.
 */
#include "ArgumentChecks.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "config/PrintConfig.h"

namespace jetdesk::cli {

std::string StartPositionError(const std::string& text) {
  char* end = nullptr;
  const double cm = std::strtod(text.c_str(), &end);
  // An unchanged `end` means no number was read. A character left at `end` rejects text such as
  // "3cm". strtod accepts "inf" and "nan", so isfinite turns them away. For example, "2.5" passes
  // and "-1" fails.
  if (end == text.c_str() || *end != '\0' || !std::isfinite(cm) || cm < 0) {
    return "'" + text + "' is not a start position (centimetres, 0 or more)";
  }
  return {};
}

bool ConfigFileUsable(const std::filesystem::path& path, bool given) {
  std::error_code error;
  // An error while checking counts as a missing file, because `exists` returns false whenever
  // `error` is set.
  if (!std::filesystem::exists(path, error)) {
    if (!given) return true;
    std::fprintf(stderr, "jetdesk-cli: --config %s: no such file\n", path.c_str());
    return false;
  }
  PrintConfig probe;
  // A load of a scratch PrintConfig is the readability test; the loaded values are thrown away.
  if (!probe.Load(path)) {
    std::fprintf(stderr, "jetdesk-cli: %s: cannot read the configuration (not a readable file)\n",
                 path.c_str());
    return false;
  }
  return true;
}

bool OutputWritable(const std::string& path, const char* option) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  const bool existed = std::filesystem::exists(status);
  // Opening a FIFO to write would wait for a reader.
  if (existed && !std::filesystem::is_regular_file(status)) {
    std::fprintf(stderr, "jetdesk-cli: %s %s: not a plain file\n", option, path.c_str());
    return false;
  }
  // Append mode opens the file without truncating it, so probing an existing output leaves its
  // contents as they were.
  std::ofstream probe(path, std::ios::binary | std::ios::app);
  if (!probe.is_open()) {
    std::fprintf(stderr, "jetdesk-cli: %s %s: cannot be written: %s\n", option, path.c_str(),
                 std::strerror(errno));
    return false;
  }
  probe.close();
  // Only a file the probe itself created is removed, so no empty file is left behind by the check.
  if (!existed) std::filesystem::remove(path, error);
  return true;
}

}  // namespace jetdesk::cli
