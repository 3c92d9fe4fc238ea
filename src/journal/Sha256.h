#pragma once
// SHA-256 of a byte stream, for telling one plot file's content from another's whatever its
// name or date: the journal keys duplicates and resumable jobs on it. GLib's checksum does
// the hashing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace jetdesk {

// Bytes of a SHA-256 digest.
inline constexpr size_t kSha256DigestBytes = 32;
using Sha256Digest = std::array<uint8_t, kSha256DigestBytes>;

// Hashes bytes fed in pieces of any size; the digest equals that of the pieces joined.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds `bytes` to the message.
  void Update(std::string_view bytes);
  // The digest of everything added; the hasher then starts a new, empty message.
  Sha256Digest Finish();

 private:
  struct Checksum;
  std::unique_ptr<Checksum> checksum_;  // GLib's running checksum
};

// `bytes` as lowercase hexadecimal digits, two a byte (a digest gives 64).
std::string HexOf(std::span<const uint8_t> bytes);
// HexOf the SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes);
// HexOf the SHA-256 of the file's bytes, read in chunks so a large plot file is never held
// whole; nothing when the file cannot be opened or read to its end.
std::optional<std::string> Sha256HexOfFile(const std::filesystem::path& path);

}  // namespace jetdesk
