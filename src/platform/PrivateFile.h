#pragma once
// Small files only their owner may read (secrets), written whole or not at all.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jetdesk {

// Replaces `path` with a file holding `bytes`, mode 0600 from its creation on (never
// readable by others, not even for an instant), through a temporary file beside it and a
// rename; missing folders on the way are made private (mode 0700). False, with the old
// file untouched, when it cannot be written.
bool WritePrivateFile(const std::filesystem::path& path, std::string_view bytes);

// The bytes of `path` when it is a regular file of at most `maxBytes` that only its owner
// may read or write (a group or other bit set refuses it); nothing otherwise.
std::optional<std::string> ReadPrivateFile(const std::filesystem::path& path, size_t maxBytes);

}  // namespace jetdesk
