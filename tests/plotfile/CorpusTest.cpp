// Every third-party plot file beside the project loads with finite extents.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/GlyphSource.h"
#include "plotfile/HpglReader.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

TEST(Corpus, EveryFileLoadsWithFiniteExtents) {
  const auto dir = test::CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus folder beside the project";
  VirtualClock clock;
  auto glyphs = CreateSystemGlyphSource();
  test::RecordingPrompt prompt;
  PlotReaderContext context{clock, *glyphs, prompt, {}};
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    PlotDrawing drawing;
    drawing.labelHeight = 144;
    ASSERT_TRUE(LoadPlotFile(drawing, entry.path().string(), context))
        << entry.path() << ": " << context.lastError;
    const Extents& box = drawing.extents;
    for (float v : {box.minX, box.minY, box.maxX, box.maxY}) {
      EXPECT_TRUE(std::isfinite(v)) << entry.path();
    }
    EXPECT_GE(box.maxX, box.minX) << entry.path();
  }
  EXPECT_GT(files, 0);
  EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
}

}  // namespace
}  // namespace jetdesk
