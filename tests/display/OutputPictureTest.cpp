// The frame as sent, read back into strips of nozzle firings: one strip per pass and
// cartridge, reverse passes read from the far end, compressed or not.

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "display/OutputPicture.h"
#include "link/FramePackets.h"
#include "raster/NozzleMapping.h"
#include "raster/RasterEngine.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

constexpr int32_t kWidthSteps = 300;

// One firing put into a frame, and where the picture must show it.
struct Firing {
  int pass;        // pass of the frame
  int cartridge;   // cartridge of the plan
  bool columnB;    // column B instead of A
  int32_t nozzle;  // nozzle of the column, 0 … 149
  int64_t x;       // pixel column it must appear at

  auto Key() const { return std::tie(pass, cartridge, columnB, nozzle, x); }
  bool operator<(const Firing& other) const { return Key() < other.Key(); }
};

PrintConfig ConfigFor(int cartridges, bool compress) {
  PrintConfig config;
  config.JetPrintHead = static_cast<uint8_t>(cartridges);
  config.nozzlesPerCartridge = kHp45Nozzles;
  config.firingSlots = kHp45FiringSlots;
  config.DATACOMPRESS = compress;
  for (int c = 0; c < cartridges; ++c)
    config.JetPrintHeadOpenStatus[static_cast<size_t>(2 * c)] = 1;
  return config;
}

// The frame sent for `firings`: the firing words built as the rasteriser packs them,
// compressed the way the print thread compresses them.
SentFrame SendFiring(const std::set<Firing>& firings, const PrintConfig& config) {
  test::RecordingPrompt prompt;
  const JobPlan plan = PlanJob(config, prompt);
  const int32_t firingWords = config.firingSlots * (kWidthSteps + kColumnMargin);
  std::vector<uint16_t> frame(static_cast<size_t>(firingWords), 0);
  for (const Firing& f : firings) {
    const int64_t column = PassRunsReverse(f.pass) ? kWidthSteps - f.x : f.x;
    const auto& slots = f.columnB ? kFiringSlotB : kFiringSlotA;
    const CartridgeBits bits = PackedCartridgeBits(plan, f.cartridge, PackingOfPass(f.pass, plan));
    frame[static_cast<size_t>(kFrameHeaderWords + column * config.firingSlots +
                              slots[static_cast<size_t>(f.nozzle)])] |= f.columnB ? bits.b : bits.a;
  }
  std::vector<uint16_t> spare(frame.size());
  FrameSendState state;
  EXPECT_TRUE(CompressFrame(frame, spare, firingWords, config, state, {}, prompt));
  const bool compressed = config.DATACOMPRESS && !state.compressionSuppressed;
  EXPECT_EQ(compressed, config.DATACOMPRESS);
  FrameShape shape{firingWords,
                   compressed,
                   kWidthSteps,
                   config.firingSlots,
                   config.JetPrintHead * config.nozzlesPerCartridge,
                   plan};
  return {spare, shape};
}

TEST(OutputPictureTest, StripsShowEachPassAndCartridgeWhereItFires) {
  const struct {
    int cartridges;
    int passes;
  } heads[] = {{1, 4}, {3, 2}};
  for (const auto& head : heads) {
    for (const bool compress : {false, true}) {
      SCOPED_TRACE(std::to_string(head.cartridges) + (compress ? " compressed" : " plain"));
      std::set<Firing> firings;
      for (int pass = 0; pass < head.passes; ++pass) {
        for (int c = 0; c < head.cartridges; ++c) {
          firings.insert({pass, c, false, 0, 5 + 10 * pass + c});
          firings.insert({pass, c, true, 149, 200 + pass});
          firings.insert({pass, c, false, 77, 120});
        }
      }
      const SentFrame sent = SendFiring(firings, ConfigFor(head.cartridges, compress));
      const OutputPicture picture = DecodeOutput(sent);
      const ScrollSize size = OutputScrollSize(picture.shape);
      EXPECT_EQ(size.width, kWidthSteps + 20);
      EXPECT_EQ(size.height, 8 * head.cartridges * 150);
      const PixelRect all{0, 0, size.width, size.height};
      std::vector<uint8_t> pixels;
      PaintOutput(picture, all, pixels);
      const auto at = [&](int64_t x, int64_t y) {
        return pixels[static_cast<size_t>(y * size.width + x)];
      };
      int64_t inked = 0;
      for (uint8_t ink : pixels) inked += ink == kInkColumnA || ink == kInkColumnB ? 1 : 0;
      EXPECT_EQ(inked, static_cast<int64_t>(firings.size()));
      for (const Firing& f : firings) {
        const int64_t top = (f.pass * head.cartridges + f.cartridge) * kStripHeight;
        EXPECT_EQ(at(f.x, top + f.nozzle), f.columnB ? kInkColumnB : kInkColumnA)
            << "pass " << f.pass << " cartridge " << f.cartridge << " x " << f.x;
      }
      // A dotted line closes every strip, and nothing is drawn past the strips.
      const int64_t strips = head.passes * head.cartridges;
      for (int64_t k = 1; k <= strips; ++k) {
        EXPECT_EQ(at(10, k * kStripHeight), kInkStripEnd);
        EXPECT_EQ(at(11, k * kStripHeight), kInkPaper);
      }
      for (int64_t y = (strips + 1) * kStripHeight; y < size.height; ++y) {
        for (int64_t x = 0; x < size.width; ++x) ASSERT_EQ(at(x, y), kInkPaper);
      }
      // A part of the picture paints as the same part of the whole.
      const PixelRect part{100, 140, 250, 320};
      std::vector<uint8_t> some;
      PaintOutput(picture, part, some);
      for (int64_t y = part.top; y < part.bottom; ++y) {
        for (int64_t x = part.left; x < part.right; ++x) {
          ASSERT_EQ(some[static_cast<size_t>((y - part.top) * 150 + (x - part.left))], at(x, y));
        }
      }
    }
  }
}

TEST(OutputPictureTest, NoFrameOrNoRoomPaintsPaper) {
  std::vector<uint8_t> pixels;
  PaintOutput(DecodeOutput({}), {0, 0, 40, 30}, pixels);
  EXPECT_EQ(pixels, std::vector<uint8_t>(40 * 30, kInkPaper));
  PaintOutput(DecodeOutput({}), {0, 0, 0, 30}, pixels);
  EXPECT_TRUE(pixels.empty());
}

}  // namespace
}  // namespace jetdesk
