/*
 * Folds fed bytes into a 64-bit state eight at a time. Update keeps a partial word in tail_ so
 * that split feeds mix the same words. Value finishes a copy with the zero-padded tail and the
 * length, which leaves the stream open for more bytes.
 */
#include "sim/RowDigest.h"

#include <cstring>

namespace jetdesk {
namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;  // 2^64 / golden ratio, odd
constexpr int kFoldShift = 29;
constexpr size_t kWordBytes = 8;

}  // namespace

void RowDigest::MixWord(uint64_t word) {
  state_ = (state_ ^ word) * kMultiplier;
  state_ ^= state_ >> kFoldShift;
}

void RowDigest::Update(const uint8_t* bytes, size_t count) {
  length_ += count;
  // Tops up a partly filled tail, or takes a short feed whole, before mixing words straight from
  // the input: with 3 bytes held and 10 fed, this fills and mixes one word, then keeps the other
  // 5.
  while (count > 0 && (tailBytes_ > 0 || count < kWordBytes)) {
    tail_[tailBytes_++] = *bytes++;
    --count;
    if (tailBytes_ == kWordBytes) {
      uint64_t word;
      std::memcpy(&word, tail_.data(), kWordBytes);
      MixWord(word);
      tailBytes_ = 0;
    }
  }
  for (; count >= kWordBytes; count -= kWordBytes, bytes += kWordBytes) {
    uint64_t word;
    std::memcpy(&word, bytes, kWordBytes);
    MixWord(word);
  }
  for (; count > 0; --count) tail_[tailBytes_++] = *bytes++;
}

uint64_t RowDigest::Value() const {
  RowDigest copy = *this;
  uint64_t last = 0;
  std::memcpy(&last, copy.tail_.data(), copy.tailBytes_);
  copy.MixWord(last);
  copy.MixWord(length_);
  return copy.state_;
}

}  // namespace jetdesk
