#pragma once
// A running 64-bit digest of printed rows, for comparing papers too long to hold in
// memory. The value depends only on the bytes fed, not on how they were split.

#include <array>
#include <cstddef>
#include <cstdint>

namespace jetdesk {

class RowDigest {
 public:
  void Update(const uint8_t* bytes, size_t count);
  // The digest of everything fed so far, its length included.
  uint64_t Value() const;

 private:
  void MixWord(uint64_t word);

  uint64_t state_ = 0x6A09E667F3BCC908ULL;  // running state
  uint64_t length_ = 0;                     // bytes fed
  std::array<uint8_t, 8> tail_{};           // bytes not yet making a whole word
  size_t tailBytes_ = 0;                    // how many of tail_ are in use
};

}  // namespace jetdesk
