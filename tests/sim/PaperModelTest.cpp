#include "sim/PaperModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "raster/NozzleMapping.h"
#include "raster/RasterEngine.h"

namespace jetdesk {
namespace {

struct PackCase {
  int cartridges;  // cartridges in use
  int mode;        // slot pair, fewer than three cartridges
};

class UnpackPassUndoesPacking : public testing::TestWithParam<PackCase> {};

// Every firing word the mapping can make for the slots in use comes back out of the
// frame word after the frame's other passes were packed beside it.
TEST_P(UnpackPassUndoesPacking, ForEveryPass) {
  JobPlan plan;
  plan.cartridges = static_cast<uint8_t>(GetParam().cartridges);
  plan.passesPerFrame = PassesPerFrame(plan.cartridges);
  plan.cartridgeMode = static_cast<uint8_t>(GetParam().mode);
  const int passes = plan.passesPerFrame;
  const uint16_t pattern[] = {0x0011, 0x0022, 0x0044, 0x0088, 0x00FF, 0x0035, 0x00C3, 0x0070};
  for (uint16_t base : pattern) {
    std::vector<uint16_t> firing(static_cast<size_t>(passes));
    uint16_t word = 0;
    for (int p = 0; p < passes; ++p) {
      firing[static_cast<size_t>(p)] = static_cast<uint16_t>(base >> p | base << (8 - p)) & 0xFF;
      const PassPacking packing = PackingOfPass(p, plan);
      word = static_cast<uint16_t>(
          word | ((firing[static_cast<size_t>(p)] & packing.mask) >> packing.down) << packing.up);
    }
    for (int p = 0; p < passes; ++p) {
      const uint16_t mask = PackingOfPass(p, plan).mask;
      EXPECT_EQ(UnpackPass(word, p, passes, plan.cartridgeMode),
                firing[static_cast<size_t>(p)] & mask)
          << "pass " << p << " base " << base;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, UnpackPassUndoesPacking,
                         testing::Values(PackCase{1, 1}, PackCase{2, 2}, PackCase{2, 3},
                                         PackCase{3, 0}, PackCase{4, 0}));

TEST(UnpackPass, ModeZeroSelectsNothingWithFourPasses) {
  EXPECT_EQ(UnpackPass(0xFFFF, 0, 4, 0), 0);
}

// One cartridge in holder slot 0: a firing bit traced back to its nozzle row and pixel.
PaperSetup OneCartridge() {
  PaperSetup s;
  s.bytesPerRow = 4;
  s.columns = 40;
  s.firingSlots = kHp45Slots;
  s.firingWords = kHp45Slots * (s.columns + kColumnMargin);
  s.nozzlesPerCartridge = kTableNozzles;
  s.cartridges = 1;
  s.offsetA[0] = 2;
  s.offsetB[0] = 5;
  s.reverseShift[0] = 3;
  return s;
}

std::vector<uint16_t> FrameWith(const PaperSetup& s, int64_t firingIndex, uint16_t word) {
  std::vector<uint16_t> frame(static_cast<size_t>(s.firingWords), 0);
  frame[static_cast<size_t>(kFrameHeaderWords + firingIndex)] = word;
  return frame;
}

bool Ink(const Paper& paper, int64_t row, int64_t x) {
  return (paper.Row(row)[x / 8] >> (x % 8) & 1) != 0;
}

TEST(Paper, ColumnAForwardAndColumnBReverseLandOnTheirPixels) {
  const PaperSetup s = OneCartridge();
  Paper paper(s);
  // Pass 0 (forward), column A, nozzle 5 at step column 12: pixel 12 - 2 = 10.
  paper.LayFrame(FrameWith(s, kFiringSlotA[5] + 12 * kHp45Slots, 0x0001), 1);
  // Pass 1 (reverse) of the next frame, column B (bit 4, packed four places higher and
  // two up for pass 1), nozzle 7 at step column 20: pixel 40 - 5 - 3 - 20 = 12.
  paper.LayFrame(FrameWith(s, kFiringSlotB[7] + 20 * kHp45Slots, 0x0010 << 2), 1);
  ASSERT_EQ(paper.Rows(), 8 * 150);
  int64_t inked = 0;
  for (int64_t row = 0; row < paper.Rows(); ++row) {
    for (int64_t x = 0; x < s.Width(); ++x) inked += Ink(paper, row, x) ? 1 : 0;
  }
  EXPECT_EQ(inked, 2);
  EXPECT_TRUE(Ink(paper, 5, 10));
  EXPECT_TRUE(Ink(paper, 4 * 150 + 150 + 7, 12));
}

TEST(Paper, DotsOutsideThePaperAreDropped) {
  const PaperSetup s = OneCartridge();
  Paper paper(s);
  // Column A at step column 1 is pixel -1; step column 2 + 32 is one past the edge.
  paper.LayFrame(FrameWith(s, kFiringSlotA[0] + 1 * kHp45Slots, 0x0001), 1);
  paper.LayFrame(FrameWith(s, kFiringSlotA[0] + 34 * kHp45Slots, 0x0001), 1);
  for (uint8_t byte : paper.Bits()) ASSERT_EQ(byte, 0);
}

// A paper that keeps only its last pass still counts every row and digests them as
// they were printed; the digest does not depend on how the bytes were fed.
TEST(Paper, WithoutKeptRowsDigestsWhatAKeptPaperHolds) {
  const PaperSetup s = OneCartridge();
  Paper kept(s);
  Paper streamed(s, false);
  for (int64_t column : {12, 3, 30}) {
    const auto frame = FrameWith(s, kFiringSlotA[9] + column * kHp45Slots, 0x0001);
    kept.LayFrame(frame, 1);
    streamed.LayFrame(frame, 1);
  }
  EXPECT_EQ(streamed.Rows(), kept.Rows());
  EXPECT_EQ(streamed.Bits().size(), static_cast<size_t>(s.RowCount() * s.bytesPerRow));

  RowDigest whole;
  whole.Update(kept.Bits().data(), kept.Bits().size());
  RowDigest pieces;
  for (size_t at = 0, step = 1; at < kept.Bits().size(); at += step, step = step * 3 % 17 + 1) {
    pieces.Update(kept.Bits().data() + at, std::min(step, kept.Bits().size() - at));
  }
  EXPECT_EQ(kept.Digest(), whole.Value());
  EXPECT_EQ(streamed.Digest(), whole.Value());
  EXPECT_EQ(pieces.Value(), whole.Value());

  // One dot more, or one blank byte more, changes it.
  Paper other(s, false);
  for (int64_t column : {12, 3, 31}) {
    other.LayFrame(FrameWith(s, kFiringSlotA[9] + column * kHp45Slots, 0x0001), 1);
  }
  EXPECT_NE(other.Digest(), whole.Value());
  const std::vector<uint8_t> longer(kept.Bits().size() + 1, 0), shorter(kept.Bits().size(), 0);
  RowDigest a, b;
  a.Update(longer.data(), longer.size());
  b.Update(shorter.data(), shorter.size());
  EXPECT_NE(a.Value(), b.Value());

  std::string error;
  EXPECT_FALSE(streamed.WritePng("unused.png", error));
}

}  // namespace
}  // namespace jetdesk
