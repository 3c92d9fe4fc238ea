#include "web/WebToken.h"

#include <array>
#include <cstdint>

#include "journal/Sha256.h"
#include "platform/PrivateFile.h"
#include "platform/ProgramPaths.h"
#include "platform/SystemRandom.h"

namespace jetdesk {
namespace {

constexpr size_t kTokenDigits = 2 * kWebTokenBytes;
// A token file is the digits and perhaps a line end someone's editor added.
constexpr size_t kTokenFileMaxBytes = kTokenDigits + 2;

bool IsTokenText(std::string_view text) {
  if (text.size() != kTokenDigits) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path DefaultWebTokenPath() {
  return DefaultUserConfigFolder() / kWebTokenFileName;
}

std::optional<std::string> ReadWebToken(const std::filesystem::path& path) {
  std::optional<std::string> text = ReadPrivateFile(path, kTokenFileMaxBytes);
  if (!text) return std::nullopt;
  while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) text->pop_back();
  if (!IsTokenText(*text)) return std::nullopt;
  return text;
}

std::optional<std::string> RenewWebToken(const std::filesystem::path& path) {
  std::array<uint8_t, kWebTokenBytes> random{};
  if (!SystemRandomBytes(random)) return std::nullopt;
  const std::string token = HexOf(random);
  if (!WritePrivateFile(path, token + "\n")) return std::nullopt;
  return token;
}

std::optional<std::string> WebTokenAt(const std::filesystem::path& path) {
  std::optional<std::string> token = ReadWebToken(path);
  return token ? token : RenewWebToken(path);
}

bool TokensMatch(std::string_view given, std::string_view token) {
  // Every byte of the token is compared whatever the given one holds; a wrong length is
  // told apart only after the same work.
  unsigned char difference = given.size() == token.size() ? 0 : 1;
  for (size_t i = 0; i < token.size(); ++i) {
    const char guess = i < given.size() ? given[i] : '\0';
    difference |= static_cast<unsigned char>(guess ^ token[i]);
  }
  return difference == 0 && !token.empty();
}

}  // namespace jetdesk
