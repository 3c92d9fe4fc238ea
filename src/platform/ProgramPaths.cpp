#include "platform/ProgramPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace jetdesk {

namespace {

// Mode of the configuration folders this program makes: the user's alone.
constexpr mode_t kPrivateFolderMode = 0700;

// $XDG_CONFIG_HOME as set; empty when unset.
std::string XdgConfigHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  return xdg != nullptr ? xdg : "";
}

}  // namespace

std::filesystem::path ChooseConfigPath(const ConfigLocationInputs& inputs) {
  if (inputs.configBesideProgram && !inputs.programDir.empty()) {
    return inputs.programDir / kConfigFileName;
  }
  return UserConfigFolder(inputs.xdgConfigHome, inputs.homeDir) / kConfigFileName;
}

std::filesystem::path UserConfigFolder(const std::string& xdgConfigHome,
                                       const std::filesystem::path& homeDir) {
  // A relative $XDG_CONFIG_HOME would depend on the folder the program starts in.
  const std::filesystem::path xdg(xdgConfigHome);
  const std::filesystem::path configHome = xdg.is_absolute() ? xdg : homeDir / ".config";
  return configHome / kConfigFolderName;
}

std::filesystem::path DefaultUserConfigFolder() {
  return UserConfigFolder(XdgConfigHome(), HomeDir());
}

std::filesystem::path ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe;
}

std::filesystem::path ProgramDir() {
  return ExecutablePath().parent_path();
}

std::filesystem::path DefaultConfigPath() {
  ConfigLocationInputs inputs;
  inputs.programDir = ProgramDir();
  std::error_code ec;
  inputs.configBesideProgram = !inputs.programDir.empty() &&
                               std::filesystem::exists(inputs.programDir / kConfigFileName, ec);
  inputs.xdgConfigHome = XdgConfigHome();
  inputs.homeDir = HomeDir();
  return ChooseConfigPath(inputs);
}

std::filesystem::path HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  return "/";
}

bool MakePrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path reached;
  std::error_code ec;
  for (const std::filesystem::path& part : folder) {
    if (part.empty()) continue;  // after a trailing separator
    reached /= part;
    // An existing folder is left as it is, its mode included.
    if (::mkdir(reached.c_str(), kPrivateFolderMode) != 0 &&
        !std::filesystem::is_directory(reached, ec)) {
      return false;
    }
  }
  return std::filesystem::is_directory(folder, ec);
}

std::string_view FileNameOf(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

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

}  // namespace jetdesk
