// A small drawing taken through the whole job pipeline (read, placed, cut into bands,
// every frame built) must put ink exactly where the placement and raster rules say.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using Pixel = std::pair<int64_t, int32_t>;  // (row counted over all bands, step column)

TEST(RenderJob, InkLandsWhereThePlacementRulesPutIt) {
  test::TempDir dir;
  // One cartridge in holder slot 0, default resolution, line width 2, no maker label.
  const auto config = dir.WriteFile("config.ini",
                                    "[CTRPARAM]\nJetPrintHead=1\n"
                                    "[JetPrintHeadOpenStatus]\nJetPrintHeadOpenStatus0=1\n");
  // Along the file's X axis 10 cm, and 15 mm along its Y axis from the same corner.
  const auto plot = dir.WriteFile("job.plt", "IN;PU0,0;PD4000,0;PU0,0;PD0,600;");
  VirtualClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  COrvixD4ServerDoc doc({clock, glyphs, prompt}, config);
  const std::unique_ptr<JobFrames> frames = doc.PrepareFrames(plot.string(), std::nullopt).frames;
  ASSERT_TRUE(frames);
  const JobGeometry& g = frames->Geometry();
  // maxY 4100 touches 9 bands of 500; 9 + 9 = 18, + 2 = 20.
  EXPECT_EQ(g.bandCount, 20);
  EXPECT_EQ(g.widthSteps, 3991);  // narrower than 0.6 m: the minimum travel
  EXPECT_EQ(g.bytesPerRow, 500);

  std::set<Pixel> ink;
  const int32_t rows = frames->Raster().rowCount;
  frames->onPassRasterised = [&](int32_t band, const RasterEngine& engine) {
    for (int32_t r = 0; r < rows; ++r) {
      const uint8_t* row = engine.rows.data() + static_cast<size_t>(r) * engine.RowBytes();
      for (int32_t x = 0; x < g.bytesPerRow * 8; ++x) {
        if (row[x / 8] & (1 << (x % 8))) ink.insert({int64_t{band} * rows + r, x});
      }
    }
  };
  for (int32_t cursor = 0; cursor < g.bandCount; cursor += g.bandsPerFrame) {
    ASSERT_TRUE(frames->BuildFrame(cursor));
  }

  // After the Y flip and the standard quarter turn, the file's X axis runs along the
  // paper at step column 0 from y = 100 to 4100 plot units, two steps wide: rows 30 to
  // 1230 at 0.3 rows per unit, the last one included because 0.3 in single precision is
  // a little more than 0.3. The other stroke runs across at y = 100 (row 30) from x = 0
  // to 600 units (99.8 steps), 102 steps long, thickened down two rows with each row one
  // step further right.
  std::set<Pixel> expected;
  for (int64_t row = 30; row <= 1230; ++row) {
    expected.insert({row, 0});
    expected.insert({row, 1});
  }
  for (int32_t i = 0; i <= 2; ++i) {
    for (int32_t x = i; x < i + 102; ++x) expected.insert({30 + i, x});
  }
  std::vector<Pixel> missing;
  std::vector<Pixel> extra;
  std::set_difference(expected.begin(), expected.end(), ink.begin(), ink.end(),
                      std::back_inserter(missing));
  std::set_difference(ink.begin(), ink.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  auto describe = [](const std::vector<Pixel>& pixels) {
    std::string text;
    for (size_t i = 0; i < pixels.size() && i < 12; ++i) {
      text += "(" + std::to_string(pixels[i].first) + "," + std::to_string(pixels[i].second) + ") ";
    }
    return text + (pixels.size() > 12 ? "..." : "");
  };
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing: " << describe(missing);
  EXPECT_TRUE(extra.empty()) << extra.size() << " extra: " << describe(extra);
  EXPECT_TRUE(prompt.messages.empty());
}

}  // namespace
}  // namespace jetdesk
