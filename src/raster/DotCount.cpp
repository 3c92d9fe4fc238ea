#include "raster/DotCount.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace jetdesk {
namespace {

constexpr size_t kWordBytes = sizeof(uint64_t);

// Set bits of `count` bytes a whole word at a time; a marker's rows are mostly blank, so
// a word without ink costs one test.
[[gnu::always_inline]] inline int64_t CountWords(const uint8_t* bytes, size_t count) {
  int64_t set = 0;
  size_t i = 0;
  for (; i + kWordBytes <= count; i += kWordBytes) {
    uint64_t word;
    std::memcpy(&word, bytes + i, kWordBytes);
    if (word != 0) set += std::popcount(word);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, bytes + i, count - i);
  return set + std::popcount(tail);
}

using BitCounter = int64_t (*)(const uint8_t* bytes, size_t count);

int64_t CountPortably(const uint8_t* bytes, size_t count) {
  return CountWords(bytes, count);
}

#if defined(__x86_64__) || defined(__i386__)
// The package targets baseline x86-64, where a population count is a library call; the
// processors that run it nearly all have the instruction, so it is picked at run time,
// by hand rather than through an ifunc resolver: a resolver runs before the thread
// sanitizer's runtime is up and crashes the sanitised builds at load.
[[gnu::target("popcnt")]] int64_t CountWithInstruction(const uint8_t* bytes, size_t count) {
  return CountWords(bytes, count);
}
#endif

BitCounter ChooseCounter() {
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("popcnt")) return CountWithInstruction;
#endif
  return CountPortably;
}

int64_t CountSetBits(const uint8_t* bytes, size_t count) {
  static const BitCounter counter = ChooseCounter();
  return counter(bytes, count);
}

}  // namespace

void AddPassDots(const RasterEngine& engine, const PrintConfig& config, DotCounts& dots) {
  if (!engine.countDots || !engine.HasBuffers() || config.nozzlesPerCartridge <= 0) return;
  // A cartridge's rows lie one after another, so each is counted as one run of bytes.
  const size_t rowBytes = engine.RowBytes();
  const int32_t rowsPerCartridge = config.nozzlesPerCartridge;
  for (size_t cartridge = 0; cartridge < dots.size(); ++cartridge) {
    const int64_t firstRow = static_cast<int64_t>(cartridge) * rowsPerCartridge;
    if (firstRow >= engine.rowCount) break;
    const int64_t rows = std::min<int64_t>(rowsPerCartridge, engine.rowCount - firstRow);
    dots[cartridge] += CountSetBits(engine.rows.data() + static_cast<size_t>(firstRow) * rowBytes,
                                    static_cast<size_t>(rows) * rowBytes);
  }
}

}  // namespace jetdesk
