#pragma once
// Where the program and its files are: the running executable, its folder, the
// configuration file beside it, and the user's home folder.

#include <filesystem>
#include <string_view>

namespace jetdesk {

// Name of the configuration file kept beside the program.
inline constexpr const char* kConfigFileName = "config.ini";

// Full path of the running executable; empty when it cannot be determined.
std::filesystem::path ExecutablePath();
// Folder of the running executable; empty when it cannot be determined.
std::filesystem::path ProgramDir();
// config.ini in the program's folder; just "config.ini" (the current folder) when the
// program's folder cannot be determined.
std::filesystem::path DefaultConfigPath();
// The user's home folder: $HOME when set, else the account's entry; "/" when neither
// is known.
std::filesystem::path HomeDir();

// The file name after the last folder separator; '\\' and '/' both count, since plot
// files may name paths of either kind of system.
std::string_view FileNameOf(std::string_view path);

}  // namespace jetdesk
