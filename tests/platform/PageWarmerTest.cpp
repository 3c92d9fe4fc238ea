#include "platform/PageWarmer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace jetdesk {
namespace {

// Warming changes no byte, whether of written memory, untouched room or a stretch asked
// for again before the first is done; and the warmer ends with work still asked of it.
TEST(PageWarmerTest, WarmedMemoryKeepsItsContents) {
  constexpr size_t kBytes = size_t{3} << 20;
  std::vector<uint8_t> written(kBytes);
  std::iota(written.begin(), written.end(), uint8_t{7});
  const std::vector<uint8_t> before = written;
  // Fresh memory never written: all zeros, warmed or not.
  void* mapped = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  const auto* room = static_cast<const uint8_t*>(mapped);
  {
    PageWarmer warmer;
    warmer.Warm(written.data(), written.data() + written.size());
    warmer.Warm(written.data() + 1, written.data() + written.size() / 2);
    warmer.Warm(room, room + kBytes);
  }
  EXPECT_EQ(written, before);
  EXPECT_EQ(std::count(room, room + kBytes, uint8_t{0}), static_cast<std::ptrdiff_t>(kBytes));
  munmap(mapped, kBytes);
}

// Memory handed back to the system before it is warmed is passed over.
TEST(PageWarmerTest, UnmappedMemoryIsPassedOver) {
  constexpr size_t kBytes = size_t{1} << 20;
  void* mapped = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  ASSERT_EQ(munmap(mapped, kBytes), 0);
  PageWarmer warmer;
  warmer.Warm(mapped, static_cast<uint8_t*>(mapped) + kBytes);
  SUCCEED();
}

}  // namespace
}  // namespace jetdesk
