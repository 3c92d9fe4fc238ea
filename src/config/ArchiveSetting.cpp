#include "config/ArchiveSetting.h"

#include <filesystem>
#include <system_error>

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

// `path` made absolute and lexically normal, without a trailing separator ("/w/" and "/w"
// are one folder). A path that cannot be made absolute stays as given, normalised.
fs::path Normalised(const std::string& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) absolute = path;
  fs::path normal = absolute.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error) && !error;
}

}  // namespace

bool SameFolder(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  if (Exists(a) && Exists(b)) {
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    if (!error) return same;
  }
  return Normalised(a) == Normalised(b);
}

bool ArchiveIsWorkFolder(const PrintConfig& config) {
  return ArchiveIsWorkFolder(config, config.WORKPATH);
}

bool ArchiveIsWorkFolder(const PrintConfig& config, const std::string& workFolder) {
  return SameFolder(config.ARCHIVEPATH, workFolder);
}

std::string ArchiveFolderInUse(const PrintConfig& config) {
  return ArchiveIsWorkFolder(config) ? std::string() : config.ARCHIVEPATH;
}

}  // namespace jetdesk
