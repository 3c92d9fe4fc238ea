// The cost of a job before it prints: its ink must be the dots of the passes that are
// sent, its paper what those passes feed, and its time the journal's pace when it has one.

#include <gtest/gtest.h>

#include <string>

#include "document/COrvixD4ServerDoc.h"
#include "document/JobCostEstimate.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// 20 cm along the paper, 10 cm across.
constexpr std::string_view kRectangle = "IN;PU0,0;PD8000,0,8000,4000,0,4000,0,0;PU;";

struct EstimateFixture {
  test::TempDir dir;
  test::FakeGlyphSource glyphs;
  std::string file = dir.WriteFile("rect.plt", kRectangle).string();
  std::filesystem::path configPath = test::SourceDir() / "samples" / "config.ini";
  PrintConfig config;

  EstimateFixture() { config.Load(configPath); }

  JobCost Estimate(std::optional<JobPace> pace = std::nullopt) {
    JobCost cost;
    std::string error;
    EXPECT_TRUE(EstimateJobCost({file, 0, config, pace}, glyphs, cost, error)) << error;
    return cost;
  }
};

// Black pixels per cartridge of every pass sent (the leader frame, then the bands), counted
// pixel by pixel from the rows the render command writes as its picture.
DotCounts InkOfRenderedPasses(EstimateFixture& f) {
  VirtualClock clock;
  test::RecordingPrompt prompt;
  COrvixD4ServerDoc doc({clock, f.glyphs, prompt}, f.configPath);
  const std::unique_ptr<JobFrames> frames = doc.PrepareFrames(f.file, std::nullopt).frames;
  EXPECT_TRUE(frames);
  if (!frames) return {};
  const JobGeometry& g = frames->Geometry();
  DotCounts ink{};
  frames->onPassRasterised = [&](int32_t, const RasterEngine& engine) {
    for (int32_t r = 0; r < engine.rowCount; ++r) {
      const uint8_t* row = engine.rows.data() + static_cast<size_t>(r) * engine.RowBytes();
      for (int32_t x = 0; x < g.bytesPerRow * 8; ++x) {
        if ((row[x / 8] >> (x % 8)) & 1)
          ++ink[static_cast<size_t>(r / f.config.nozzlesPerCartridge)];
      }
    }
  };
  EXPECT_TRUE(frames->BuildLeaderFrame());
  for (int32_t band = 0; band < g.bandCount; band += g.bandsPerFrame) {
    EXPECT_TRUE(frames->BuildFrame(band));
  }
  return ink;
}

TEST(JobCostEstimate, InkAndPaperAreThoseOfThePassesSent) {
  EstimateFixture f;
  const JobCost cost = f.Estimate();
  // Two cartridges: bands of 1000 plot units; maxY 8100 touches 9 bands, + 9 margin, + 2
  // for a multiple of four. The leader's four passes feed paper too: 24 bands of 25 mm.
  EXPECT_EQ(cost.bands, 20);
  EXPECT_EQ(cost.frames, 6);
  EXPECT_NEAR(cost.paperM, 0.60, 1e-9);
  EXPECT_EQ(cost.cartridges, 2);
  const DotCounts ink = InkOfRenderedPasses(f);
  EXPECT_EQ(cost.dots, ink);
  EXPECT_GT(ink[0], 0);
  EXPECT_GT(ink[1], 0);
  EXPECT_EQ(ink[2] + ink[3], 0) << "only two cartridges print";
}

TEST(JobCostEstimate, PacketPausesFollowTheConfiguredPause) {
  EstimateFixture f;
  f.config.USBTIMEOUT = 0;
  const JobCost none = f.Estimate();
  EXPECT_EQ(none.packetPauseMs, 0);
  EXPECT_DOUBLE_EQ(none.pacedSeconds, PacedSeconds(none.frames, 0));
  f.config.USBTIMEOUT = 20;
  const JobCost some = f.Estimate();
  f.config.USBTIMEOUT = 40;
  const JobCost twice = f.Estimate();
  EXPECT_GE(some.packetPauseMs, 20 * some.frames) << "at least one packet a frame";
  EXPECT_EQ(twice.packetPauseMs, 2 * some.packetPauseMs);
  EXPECT_GT(twice.pacedSeconds, some.pacedSeconds);
}

TEST(JobCostEstimate, TimeIsTheMeasuredPaceWhenTheJournalHasOne) {
  struct Case {
    const char* name;
    std::optional<JobPace> pace;  // what the journal measured
    bool measured;                // the estimate says it is measured
  };
  const Case cases[] = {
      {"no_completed_jobs", std::nullopt, false},
      {"recent_jobs", JobPace{4000, 500, 3}, true},
  };
  EstimateFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JobCost cost = f.Estimate(c.pace);
    EXPECT_EQ(cost.measured, c.measured);
    EXPECT_GT(cost.pacedSeconds, 0);
    EXPECT_DOUBLE_EQ(cost.seconds, c.measured ? 0.5 * 20 : cost.pacedSeconds);
  }
}

TEST(JobCostEstimate, AFileThatCannotBePreparedSaysWhyAndLeavesTheCost) {
  EstimateFixture f;
  f.file = (f.dir.path() / "absent.plt").string();
  JobCost cost;
  cost.bands = 7;
  std::string error;
  EXPECT_FALSE(EstimateJobCost({f.file, 0, f.config, std::nullopt}, f.glyphs, cost, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(cost.bands, 7);
}

TEST(JobCostEstimate, DescriptionForPeople) {
  struct Case {
    const char* name;
    JobCost cost;
    const char* text;
  };
  JobCost measured;
  measured.paperM = 12.344;
  measured.bands = 128;
  measured.cartridges = 2;
  measured.dots = {123456, 98765, 0, 0};
  measured.seconds = 750;
  measured.measured = true;
  JobCost paced = measured;
  paced.cartridges = 1;
  paced.dots = {999, 0, 0, 0};
  paced.seconds = 42.4;
  paced.measured = false;
  JobCost longJob = measured;
  longJob.seconds = 2 * 3600 + 5 * 60 + 31;
  const Case cases[] = {
      {"minutes_measured", measured,
       "纸长 12.34 米（128 段）\n墨点 1号 123,456 · 2号 98,765\n预计 12 分 30 秒（按实测速度）"},
      {"seconds_paced", paced, "纸长 12.34 米（128 段）\n墨点 1号 999\n预计 42 秒（按传输节奏）"},
      {"hours", longJob,
       "纸长 12.34 米（128 段）\n墨点 1号 123,456 · 2号 98,765\n预计 2 小时 5 分（按实测速度）"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribeJobCost(c.cost), c.text) << c.name;
  }
}

}  // namespace
}  // namespace jetdesk
