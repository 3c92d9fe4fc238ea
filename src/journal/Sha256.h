#pragma once
// SHA-256 of a byte stream, for telling one plot file's content from another's whatever its
// name or date: the journal keys duplicates and resumable jobs on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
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
  // Adds `bytes` to the message.
  void Update(std::string_view bytes);
  // The digest of everything added; the hasher then starts a new, empty message.
  Sha256Digest Finish();

 private:
  static constexpr size_t kBlockBytes = 64;
  void Reset();
  void Compress(const uint8_t* block);

  std::array<uint32_t, 8> state_{};             // chaining value, eight 32-bit words
  std::array<uint8_t, kBlockBytes> pending_{};  // bytes waiting for a full block
  size_t pendingBytes_ = 0;                     // bytes held in pending_
  uint64_t messageBytes_ = 0;                   // bytes added since the start, bytes
};

// The digest as 64 lowercase hexadecimal digits.
std::string HexOf(const Sha256Digest& digest);
// HexOf the SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes);
// HexOf the SHA-256 of the file's bytes, read in chunks so a large plot file is never held
// whole; nothing when the file cannot be opened or read to its end.
std::optional<std::string> Sha256HexOfFile(const std::filesystem::path& path);

}  // namespace jetdesk
