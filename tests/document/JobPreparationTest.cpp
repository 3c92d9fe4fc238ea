#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "document/JobPreparation.h"
#include "platform/Clock.h"
#include "plotfile/HpglReader.h"
#include "raster/JobFrames.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::FakeGlyphSource;
using test::RecordingPrompt;
using test::TempDir;

// A rectangle 8000 units along the file's X and 4000 along its Y: after the turn every
// drawing gets, 0.2 m along the paper and 0.1 m across it.
constexpr std::string_view kRectangle = "IN;PU0,0;PD8000,0,8000,4000,0,4000,0,0;PU;";
// No symmetry, so that every turn and mirror shows.
constexpr std::string_view kLopsided = "IN;PU0,0;PD6000,0,6000,2000;PU1000,500;PD3000,1700;PU;";
// Start positions, centimetres, a little past whole plot units so that they truncate to
// them: 4000, 8100 and 8120 units along the paper.
constexpr float kStartAt4000 = 10.0001f;
constexpr float kStartAtMaxY = 20.2501f;
constexpr float kStartBeyondMaxY = 20.3f;

// A rectangle whose side across the carriage (the file's Y) is `acrossUnits` long.
std::string WideRectangle(int acrossUnits) {
  const std::string y = std::to_string(acrossUnits);
  return "IN;PU0,0;PD40000,0,40000," + y + ",0," + y + ",0,0;PU;";
}

struct PreparationFixture {
  VirtualClock clock;
  FakeGlyphSource glyphs;
  RecordingPrompt prompt;
  TempDir dir;
  PrintConfig config;
  // The tests look at the placed strokes of jobs too.
  PreparationLimits limits{kDefaultMaxSegments, true};
  std::string path;

  // The configuration of a machine without config.ini.
  PreparationFixture() { config.Load(dir.path() / "config.ini"); }

  void UseFile(const std::string& name, std::string_view content) {
    path = dir.WriteFile(name, content).string();
  }
  PreparationServices Services() { return {clock, glyphs, prompt}; }
  JobPreparation Job(std::optional<float> startCm = std::nullopt) {
    return PrepareJob(path, startCm, config, Services(), limits);
  }
  DrawingPreparation Measured() { return MeasureFile(path, config, Services(), limits); }
  DrawingPreparation Previewed(std::optional<float> startCm = std::nullopt, bool cut = false) {
    return PreviewFile(path, startCm, cut, config, Services(), limits);
  }
  // The file as the reader alone gives it.
  PlotDrawing Loaded() {
    PlotReaderContext context{clock, glyphs, prompt, {}};
    PlotDrawing drawing;
    EXPECT_TRUE(LoadPlotFile(drawing, path, context));
    return drawing;
  }
};

auto Key(const PlotSegment& s) {
  return std::tie(s.x1, s.y1, s.x2, s.y2);
}

SegmentList Sorted(SegmentList list) {
  std::sort(list.begin(), list.end(),
            [](const PlotSegment& a, const PlotSegment& b) { return Key(a) < Key(b); });
  return list;
}

void ExpectSameStrokes(const SegmentList& actual, const SegmentList& expected) {
  const SegmentList a = Sorted(actual);
  const SegmentList e = Sorted(expected);
  ASSERT_EQ(a.size(), e.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(Key(a[i]) == Key(e[i]))
        << "stroke " << i << ": (" << a[i].x1 << ", " << a[i].y1 << ") to (" << a[i].x2 << ", "
        << a[i].y2 << "), expected (" << e[i].x1 << ", " << e[i].y1 << ") to (" << e[i].x2 << ", "
        << e[i].y2 << ")";
  }
}

TEST(JobPreparationTest, JobIsMeasuredAndBandedWithTheSettingsItWasMadeWith) {
  PreparationFixture f;
  f.UseFile("rect.plt", kRectangle);
  f.config.USERNAME = "kept";
  const JobPreparation prepared = f.Job();
  ASSERT_TRUE(prepared.job) << prepared.error;
  EXPECT_TRUE(prepared.error.empty());
  const PreparedJob& job = *prepared.job;
  EXPECT_EQ(job.path, f.path);
  EXPECT_EQ(job.config.USERNAME, "kept");

  const JobGeometry& g = job.geometry;
  EXPECT_EQ(g.segmentCount, 4u);
  EXPECT_EQ(g.extents.maxX, 4100);
  EXPECT_EQ(g.extents.maxY, 8100);
  EXPECT_FLOAT_EQ(g.widthM, 0.1f);
  EXPECT_FLOAT_EQ(g.lengthM, 0.2f);
  EXPECT_EQ(g.widthSteps, 3991);  // the minimum travel of 0.6 m
  EXPECT_EQ(g.lengthSteps, 1330);
  EXPECT_EQ(g.bandHeight, 500);  // one cartridge
  EXPECT_EQ(g.bandCount, 28);    // 17 bands touched, + 9, + 2
  EXPECT_EQ(g.bandsPerFrame, 4);
  EXPECT_FALSE(job.tooWide);

  ASSERT_EQ(job.bands.size(), 28u);
  size_t pieces = 0;
  for (const BandStrokes& band : job.bands) pieces += band.size();
  EXPECT_GE(pieces, 4u);

  // Measuring gives the same size without bands.
  const DrawingPreparation measured = f.Measured();
  ASSERT_TRUE(measured.placed);
  EXPECT_FLOAT_EQ(measured.placed->geometry.lengthM, 0.2f);
  EXPECT_EQ(measured.placed->geometry.bandCount, 28);
}

TEST(JobPreparationTest, MissingFileGivesNoJobButAReason) {
  PreparationFixture f;
  f.path = (f.dir.path() / "gone.plt").string();
  const JobPreparation prepared = f.Job();
  EXPECT_FALSE(prepared.job);
  EXPECT_FALSE(prepared.error.empty());
  EXPECT_FALSE(f.Measured().placed);
}

// A drawing longer than MAXLENGTHM would print for hours; what would print is refused
// with the reason, while measuring still shows its size.
TEST(JobPreparationTest, DrawingLongerThanTheLimitIsRefusedForPrinting) {
  const struct {
    const char* name;
    float maxLengthM;  // MAXLENGTHM
    std::string plot;
    bool prints;
  } cases[] = {
      {"within", 0.3f, std::string(kRectangle), true},  // 0.2 m along the paper
      {"beyond", 0.1f, std::string(kRectangle), false},
      {"a stray coordinate", 100.0f, "IN;PU0,0;PD400,0,400,400;PD2000000000,100;", false},
  };
  for (const auto& c : cases) {
    PreparationFixture f;
    f.config.MAXLENGTHM = c.maxLengthM;
    f.UseFile("plot.plt", c.plot);
    const JobPreparation job = f.Job();
    const DrawingPreparation preview = f.Previewed();
    EXPECT_EQ(job.job != nullptr, c.prints) << c.name;
    EXPECT_EQ(preview.placed != nullptr, c.prints) << c.name;
    for (const std::string& error : {job.error, preview.error}) {
      EXPECT_EQ(error.find("MAXLENGTHM") != std::string::npos, !c.prints)
          << c.name << ": " << error;
    }
    const DrawingPreparation measured = f.Measured();
    EXPECT_TRUE(measured.placed) << c.name;
    EXPECT_TRUE(measured.error.empty()) << c.name;
  }
}

// The queue tells the user why a file did not print, whichever step failed.
TEST(JobPreparationTest, FailureSaysWhy) {
  PreparationFixture f;
  f.UseFile("noise.plt", std::string(100, '\0'));
  JobPreparation prepared = f.Job();
  EXPECT_FALSE(prepared.job);
  EXPECT_NE(prepared.error.find("HP-GL"), std::string::npos) << prepared.error;

  f.UseFile("rect.plt", kRectangle);
  prepared = f.Job(kStartBeyondMaxY);
  EXPECT_FALSE(prepared.job);
  EXPECT_FALSE(prepared.error.empty());

  prepared = f.Job();
  EXPECT_TRUE(prepared.job);
  EXPECT_TRUE(prepared.error.empty()) << prepared.error;
}

TEST(JobPreparationTest, TurnsAndMirrorFollowTheSettings) {
  enum class Kind { kJob, kMeasure, kPreview };
  struct Case {
    const char* name;
    bool rotate;
    bool counterClockwise;
    bool mirror;
    Kind kind;
    // Where a point (x, y) of the file as read ends up, given its maxima.
    std::function<void(float& x, float& y, float maxX, float maxY)> place;
  };
  const Case cases[] = {
      {"standard turn only", false, false, false, Kind::kJob,
       [](float& x, float& y, float, float maxY) {
         std::tie(x, y) = std::make_tuple(maxY - y, x);
       }},
      {"quarter turn", true, false, false, Kind::kJob,
       [](float& x, float& y, float maxX, float maxY) {
         std::tie(x, y) = std::make_tuple(maxX - x, maxY - y);
       }},
      // Three quarters the other way, then the standard turn: back where it was.
      {"counter-clockwise", true, true, false, Kind::kJob, [](float&, float&, float, float) {}},
      // Mirrored inside [0, maxX] (leaving maxX − 100), then turned the mirrored way.
      {"mirror", false, false, true, Kind::kJob,
       [](float& x, float& y, float, float) { std::tie(x, y) = std::make_tuple(y, x - 100); }},
      // Measured drawings are turned back to the orientation before the standard turn.
      {"measured", false, false, false, Kind::kMeasure, [](float&, float&, float, float) {}},
      {"preview, quarter turn", true, false, false, Kind::kPreview,
       [](float& x, float& y, float, float maxY) {
         std::tie(x, y) = std::make_tuple(maxY - y, x);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparationFixture f;
    f.UseFile("lopsided.plt", kLopsided);
    f.config.PRINTROTATION90 = c.rotate;
    f.config.PRINTROTATION90_UNCLOCKWISE = c.counterClockwise;
    f.config.PRINTMIRROR = c.mirror;
    SegmentList placed;
    if (c.kind == Kind::kJob) {
      const JobPreparation prepared = f.Job();
      ASSERT_TRUE(prepared.job);
      placed = prepared.job->drawing.segments;
    } else {
      const DrawingPreparation prepared = c.kind == Kind::kMeasure ? f.Measured() : f.Previewed();
      ASSERT_TRUE(prepared.placed);
      placed = prepared.placed->drawing.segments;
    }

    PlotDrawing expected = f.Loaded();
    for (PlotSegment& s : expected.segments) {
      c.place(s.x1, s.y1, expected.extents.maxX, expected.extents.maxY);
      c.place(s.x2, s.y2, expected.extents.maxX, expected.extents.maxY);
    }
    ExpectSameStrokes(placed, expected.segments);
  }
}

TEST(JobPreparationTest, DrawingWiderThanTheMachineIsTurnedAndCut) {
  PreparationFixture f;
  ASSERT_EQ(f.config.MAXWIDTH, 180.0f);

  f.UseFile("w170.plt", WideRectangle(68000));  // 170 cm across
  JobPreparation prepared = f.Job();
  ASSERT_TRUE(prepared.job);
  EXPECT_FALSE(prepared.job->tooWide);
  EXPECT_FLOAT_EQ(prepared.job->geometry.widthM, 1.7f);
  EXPECT_EQ(prepared.job->geometry.segmentCount, 4u);

  f.UseFile("w190.plt", WideRectangle(76000));  // 190 cm across, 1 m along
  prepared = f.Job();
  ASSERT_TRUE(prepared.job);
  EXPECT_TRUE(prepared.job->tooWide);
  const PlotDrawing& cut = prepared.job->drawing;
  const JobGeometry& g = prepared.job->geometry;
  // The 1 m side fits one strip of 71000 units: the four sides plus 178 top dashes.
  EXPECT_EQ(g.segmentCount, 4u + 178u);
  EXPECT_EQ(g.extents.maxX, 71500);
  EXPECT_EQ(g.extents.maxY, 76100 + 1800 + 500);
  EXPECT_FLOAT_EQ(g.widthM, 1.7875f);
  EXPECT_FLOAT_EQ(g.lengthM, 1.9f + 0.175f);
  EXPECT_TRUE(std::any_of(cut.segments.begin(), cut.segments.end(), [](const PlotSegment& s) {
    return s.y1 == 1800 && s.y2 == 1800 && s.x1 == 400 && s.x2 == 600;
  }));
  // The 190 cm side now runs along the paper.
  float lowestOnPaper = 0;
  for (const PlotSegment& s : cut.segments) lowestOnPaper = std::max({lowestOnPaper, s.y1, s.y2});
  EXPECT_EQ(lowestOnPaper - 1800, 76000);

  // Measuring leaves the drawing uncut.
  const DrawingPreparation measured = f.Measured();
  ASSERT_TRUE(measured.placed);
  EXPECT_FALSE(measured.placed->tooWide);
  EXPECT_FLOAT_EQ(measured.placed->geometry.widthM, 1.9f);
  EXPECT_EQ(measured.placed->geometry.segmentCount, 4u);
}

TEST(JobPreparationTest, MachineTooNarrowForAnyStripRefusesTheJob) {
  PreparationFixture f;
  f.config.MAXWIDTH = 2.0f;
  f.UseFile("rect.plt", kRectangle);
  EXPECT_FALSE(f.Job().job);
  EXPECT_TRUE(f.Measured().placed);  // measuring never cuts
}

TEST(JobPreparationTest, StartPositionCutsTheJob) {
  PreparationFixture f;
  f.UseFile("rect.plt", kRectangle);
  EXPECT_FALSE(f.Job(kStartBeyondMaxY).job);

  // At maxY only the far side and the two long sides that reach it stay.
  const JobPreparation prepared = f.Job(kStartAtMaxY);
  ASSERT_TRUE(prepared.job);
  const JobGeometry& g = prepared.job->geometry;
  EXPECT_EQ(g.startUnits, 8100);
  EXPECT_EQ(g.segmentCount, 3u);
  EXPECT_EQ(g.extents.maxY, 0);
  EXPECT_EQ(g.bandCount, 8);
}

TEST(JobPreparationTest, JobFromAStartPositionShowsTheRemainingLength) {
  PreparationFixture f;
  f.UseFile("rect.plt", kRectangle);
  const JobPreparation prepared = f.Job(kStartAt4000);
  ASSERT_TRUE(prepared.job);
  EXPECT_EQ(prepared.job->geometry.extents.maxY, 4100);
  EXPECT_FLOAT_EQ(LengthFromStartM(prepared.job->geometry), 0.1f);

  // The preview of the printing job is cut at the start; the print preview shows the
  // whole drawing with the start marked.
  const DrawingPreparation cut = f.Previewed(kStartAt4000, true);
  ASSERT_TRUE(cut.placed);
  EXPECT_EQ(cut.placed->geometry.extents.maxY, 4100);
  const DrawingPreparation whole = f.Previewed(kStartAt4000, false);
  ASSERT_TRUE(whole.placed);
  EXPECT_EQ(whole.placed->geometry.segmentCount, 4u);
  EXPECT_EQ(whole.placed->geometry.startUnits, 4000);
}

TEST(JobPreparationTest, EndLabelNamesTheMakerAndTheFileBelowTheDrawing) {
  PreparationFixture f;
  const std::string name = "a-marker-file-name-longer-than-thirty-two.plt";
  f.UseFile(name, kRectangle);
  f.config.ENUSERNAME = true;
  f.config.USERNAME = "裁床一号机ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const JobPreparation prepared = f.Job();
  ASSERT_TRUE(prepared.job);

  const std::u32string asked = f.glyphs.characters;
  const std::u32string expected =
      U"裁床一号机ABCDEFGHIJKLMNOPQRSTUVWXYZ01"
      U"打印完成:a-marker-file-name-longer-than-t";
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(f.glyphs.heights, (std::vector<int32_t>{288, 288}));
  EXPECT_EQ(f.glyphs.escapements, (std::vector<int32_t>{1800, 1800}));

  const PlotDrawing& drawing = prepared.job->drawing;
  const JobGeometry& g = prepared.job->geometry;
  ASSERT_GT(g.segmentCount, 4u);
  EXPECT_EQ(g.segmentCount, drawing.segments.size());
  EXPECT_EQ(g.extents.maxY, 8100);  // the label does not move maxY
  const float bottom = static_cast<float>(g.bandCount * g.bandHeight);
  size_t inMargin = 0;
  float leftmost = 1e9f;
  for (const PlotSegment& s : drawing.segments) {
    if (std::min(s.y1, s.y2) <= 8100) continue;
    ++inMargin;
    leftmost = std::min({leftmost, s.x1, s.x2});
    EXPECT_LE(std::max(s.y1, s.y2), bottom);
  }
  EXPECT_EQ(inMargin, drawing.segments.size() - 4);
  EXPECT_EQ(leftmost, 0);

  size_t banded = 0;
  for (const BandStrokes& band : prepared.job->bands) banded += band.size();
  EXPECT_GE(banded, drawing.segments.size());
}

TEST(JobPreparationTest, JobFramesOwnTheJobAndItsRaster) {
  PreparationFixture f;
  f.UseFile("rect.plt", kRectangle);
  JobPreparation prepared = f.Job();
  ASSERT_TRUE(prepared.job);
  const PreparedJob* job = prepared.job.get();
  JobFrames frames(std::move(prepared.job), FrameServices{f.glyphs, f.prompt, {}});
  EXPECT_EQ(&frames.Job(), job);
  ASSERT_TRUE(frames.PrepareRaster());
  EXPECT_TRUE(frames.Raster().HasBuffers());
  EXPECT_EQ(frames.Raster().geometry, &frames.Geometry());
  EXPECT_TRUE(frames.RenderLeader());
  EXPECT_TRUE(frames.BuildLeaderFrame());
  EXPECT_TRUE(frames.BuildFrame(0));
  frames.ReleaseRaster();
  EXPECT_FALSE(frames.Raster().HasBuffers());
}

// Frames built two at a time on two cores (nobody watches the passes) come out as when
// they are built one after another (a status poll watches them): the same words and dots,
// in the same order, an odd number of job frames included.
TEST(JobPreparationTest, FramesBuiltTwoAtATimeAreTheFramesBuiltAlone) {
  PreparationFixture f;
  f.UseFile("rect.plt", kRectangle);
  struct Built {
    std::vector<int32_t> numbers;
    std::vector<std::vector<uint16_t>> frames;
    std::vector<DotCounts> dots;
  };
  const auto buildEveryFrame = [&f](bool watched) {
    JobPreparation prepared = f.Job();
    EXPECT_TRUE(prepared.job);
    JobFrames job(std::move(prepared.job), FrameServices{f.glyphs, f.prompt, {}});
    EXPECT_TRUE(job.PrepareRaster());
    if (watched) job.SetStatusPoll([] {});
    Built built;
    EXPECT_TRUE(job.BuildEveryFrame(true, [&](int32_t number) {
      built.numbers.push_back(number);
      built.frames.push_back(job.Raster().frame);
      built.dots.push_back(job.frameDots);
      return true;
    }));
    return built;
  };
  const Built alone = buildEveryFrame(true);
  const Built paired = buildEveryFrame(false);
  EXPECT_EQ(alone.numbers, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));  // 28 bands
  EXPECT_EQ(paired.numbers, alone.numbers);
  ASSERT_EQ(paired.frames.size(), alone.frames.size());
  for (size_t i = 0; i < alone.frames.size(); ++i) {
    EXPECT_TRUE(paired.frames[i] == alone.frames[i]) << "frame " << i;
    EXPECT_EQ(paired.dots[i], alone.dots[i]) << "frame " << i;
  }
  EXPECT_GT(alone.dots[3][0], 0);
}

// Long enough that the strokes are handed back in several stretches while being cut.
std::string Zigzag() {
  std::string plot = "IN;PU0,0;";
  for (int i = 1; i <= 200000; ++i) {
    plot += "PD" + std::to_string(i * 3) + "," + std::to_string((i % 2) * 4000) + ";";
  }
  return plot;
}

TEST(JobPreparationTest, JobStrokesMoveIntoTheBandsByDefault) {
  PreparationFixture f;
  f.UseFile("job.plt", Zigzag());
  const JobPreparation kept = f.Job();
  f.limits.keepJobStrokes = false;
  const JobPreparation moved = f.Job();
  ASSERT_TRUE(kept.job);
  ASSERT_TRUE(moved.job);
  EXPECT_TRUE(moved.job->drawing.segments.empty());
  EXPECT_FALSE(kept.job->drawing.segments.empty());
  const BandLists& a = kept.job->bands;
  const BandLists& b = moved.job->bands;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(a[i] == b[i]) << "band " << i;
  }
}

}  // namespace
}  // namespace jetdesk
