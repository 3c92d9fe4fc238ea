#pragma once
// Where the program and its files are: the running executable, its folder, the
// configuration file (beside the program for a portable copy, else in the user's
// configuration folder), and the user's home folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace jetdesk {

// Name of the configuration file.
inline constexpr const char* kConfigFileName = "config.ini";
// Folder of the configuration file inside the user's configuration folder.
inline constexpr const char* kConfigFolderName = "jetdesk";

// What decides which config.ini a program uses when its command line names none.
struct ConfigLocationInputs {
  std::filesystem::path programDir;  // folder of the running program; empty when unknown
  bool configBesideProgram = false;  // programDir holds a config.ini (a portable copy)
  std::string xdgConfigHome;         // $XDG_CONFIG_HOME as set; empty when unset
  std::filesystem::path homeDir;     // the user's home folder
};

// The config.ini beside the program when one is there; otherwise jetdesk/config.ini in
// the user's configuration folder, which is $XDG_CONFIG_HOME when that is an absolute
// path and ~/.config when it is unset, empty or relative. The file need not exist: a
// missing configuration reads as the defaults and the first save creates it.
std::filesystem::path ChooseConfigPath(const ConfigLocationInputs& inputs);

// The program's folder in the user's configuration folder: jetdesk in $XDG_CONFIG_HOME
// (`xdgConfigHome`) when that is an absolute path, else in ~/.config of `homeDir`.
std::filesystem::path UserConfigFolder(const std::string& xdgConfigHome,
                                       const std::filesystem::path& homeDir);
// UserConfigFolder for this process's environment.
std::filesystem::path DefaultUserConfigFolder();

// Full path of the running executable; empty when it cannot be determined.
std::filesystem::path ExecutablePath();
// Folder of the running executable; empty when it cannot be determined.
std::filesystem::path ProgramDir();
// ChooseConfigPath for this process: its program folder and environment.
std::filesystem::path DefaultConfigPath();
// The user's home folder: $HOME when set, else the account's entry; "/" when neither
// is known.
std::filesystem::path HomeDir();
// Makes `folder` and every missing folder above it, new ones open to the user alone
// (mode 0700, as configuration folders are made). Returns false when `folder` is not a
// folder afterwards.
bool MakePrivateFolders(const std::filesystem::path& folder);

// The file name after the last folder separator; '\\' and '/' both count, since plot
// files may name paths of either kind of system.
std::string_view FileNameOf(std::string_view path);

// Whether the folder paths `a` and `b` (UTF-8) name the same folder: by their identity in
// the file system when both exist (other spellings, "..", symbolic links), else by their
// absolute, lexically normalised paths with any trailing separator dropped. An empty path
// names no folder.
bool SameFolder(const std::string& a, const std::string& b);

}  // namespace jetdesk
