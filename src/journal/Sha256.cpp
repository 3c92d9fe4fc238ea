/*
 * Wraps GLib's SHA-256 checksum behind Sha256. Update feeds bytes in slices small enough for
 * GLib's signed length, and Finish reads the 32-byte digest and resets the state for a new
 * message. HexOf renders a digest, and Sha256HexOfFile streams a file through one hasher in 1 MiB
 * chunks.
 */
#include "journal/Sha256.h"

#include <glib.h>

#include <fstream>
#include <vector>

namespace jetdesk {
namespace {

// Bytes read from a file at a time.
constexpr size_t kFileChunkBytes = size_t{1} << 20;
// GLib takes a length as a signed size; larger pieces are fed in parts of this many bytes.
constexpr size_t kLargestPieceBytes = size_t{1} << 30;

}  // namespace

struct Sha256::Checksum {
  // The GLib state is made when Checksum is made and freed by its destructor; Sha256 owns it
  // through a unique_ptr.
  GChecksum* state = g_checksum_new(G_CHECKSUM_SHA256);
  ~Checksum() { g_checksum_free(state); }
};

Sha256::Sha256() : checksum_(std::make_unique<Checksum>()) {}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view bytes) {
  while (!bytes.empty()) {
    // Slices are at most 1 GiB, so a 3 GiB view goes in as three updates, each fitting gssize.
    const std::string_view piece = bytes.substr(0, kLargestPieceBytes);
    g_checksum_update(checksum_->state, reinterpret_cast<const guchar*>(piece.data()),
                      static_cast<gssize>(piece.size()));
    bytes.remove_prefix(piece.size());
  }
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum_->state, digest.data(), &length);
  // GLib takes no more updates once the digest has been read, so the reset is what lets the same
  // hasher start a new, empty message.
  g_checksum_reset(checksum_->state);
  return digest;
}

std::string HexOf(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (const uint8_t byte : bytes) {
    // The high nibble comes first: 0xa5 gives 'a' then '5'.
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0f];
  }
  return text;
}

std::string Sha256Hex(std::string_view bytes) {
  Sha256 hasher;
  hasher.Update(bytes);
  return HexOf(hasher.Finish());
}

std::optional<std::string> Sha256HexOfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> chunk(kFileChunkBytes);
  Sha256 hasher;
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // gcount also counts the bytes of a short last read, so a final partial chunk is hashed; a
    // read of nothing adds nothing.
    hasher.Update(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
  }
  // The loop also ends on a read error; only reaching end of file counts as having hashed the
  // whole content.
  if (!in.eof()) return std::nullopt;
  return HexOf(hasher.Finish());
}

}  // namespace jetdesk
