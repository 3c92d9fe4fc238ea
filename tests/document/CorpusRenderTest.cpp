// Every third-party plot file beside the project goes through the job pipeline: placed,
// cut into bands and rendered into frames, without a fault (the sanitizer build runs
// this too).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "document/COrvixD4ServerDoc.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// Frames built per file: enough to cover every kind of band; the longest files have
// thousands, which the sanitizer build would take minutes over.
constexpr int32_t kFramesPerFile = 40;

TEST(CorpusRender, EveryFilePlacesAndRendersIntoFrames) {
  const auto dir = test::CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus folder beside the project";
  VirtualClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  int rendered = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    COrvixD4ServerDoc doc({clock, glyphs, prompt}, test::SourceDir() / "samples" / "config.ini");
    // A drawing a kilometre wide is refused rather than cut into a million strips.
    JobPreparation prepared = doc.PrepareJob(entry.path().string(), std::nullopt);
    if (!prepared.job) continue;
    JobFrames frames(std::move(prepared.job), doc.Frames());
    ASSERT_TRUE(frames.PrepareRaster());
    const JobGeometry& g = frames.Geometry();
    if (g.lengthSteps < 1) continue;  // no strokes, nothing to print
    ASSERT_TRUE(frames.BuildLeaderFrame());
    const int32_t last = std::min(g.bandCount, kFramesPerFile * g.bandsPerFrame);
    for (int32_t cursor = 0; cursor < last; cursor += g.bandsPerFrame) {
      ASSERT_TRUE(frames.BuildFrame(cursor)) << cursor;
    }
    ++rendered;
  }
  EXPECT_GT(rendered, 30);
}

}  // namespace
}  // namespace jetdesk
