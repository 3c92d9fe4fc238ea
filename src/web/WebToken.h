#pragma once
// The web page's token: the secret a client shows (`Authorization: Bearer <token>`) to
// change anything, or to read from another address than loopback. Made once from the
// system's random source and kept in a file only the user may read; it is never logged.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jetdesk {

// Name of the token's file in the user's configuration folder.
inline constexpr const char* kWebTokenFileName = "web-token";
// Random bytes in a token; it is written as twice as many hexadecimal digits.
inline constexpr size_t kWebTokenBytes = 32;

// The token file of this user: kWebTokenFileName in DefaultUserConfigFolder().
std::filesystem::path DefaultWebTokenPath();

// The token kept at `path`; nothing when there is no file, when it does not hold a token,
// or when others than its owner may read it (such a token counts as given away).
std::optional<std::string> ReadWebToken(const std::filesystem::path& path);
// A new token, kept at `path` (mode 0600) in place of any old one; nothing when the random
// source or the file fails.
std::optional<std::string> RenewWebToken(const std::filesystem::path& path);
// The token kept at `path`, or a new one when there is none usable.
std::optional<std::string> WebTokenAt(const std::filesystem::path& path);

// Whether `given` equals `token`, in a time that depends only on their lengths, so the
// time of a refusal tells nothing of how much of a guess was right.
bool TokensMatch(std::string_view given, std::string_view token);

}  // namespace jetdesk
