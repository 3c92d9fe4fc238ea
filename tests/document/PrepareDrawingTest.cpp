#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "platform/Clock.h"
#include "plotfile/HpglReader.h"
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

// A rectangle whose side across the carriage (the file's Y) is `acrossUnits` long.
std::string WideRectangle(int acrossUnits) {
  const std::string y = std::to_string(acrossUnits);
  return "IN;PU0,0;PD40000,0,40000," + y + ",0," + y + ",0,0;PU;";
}

struct DocumentFixture {
  VirtualClock clock;
  FakeGlyphSource glyphs;
  RecordingPrompt prompt;
  TempDir dir;
  COrvixD4ServerDoc doc{{clock, glyphs, prompt}, dir.path() / "config.ini"};
  std::string path;

  // The tests look at the placed strokes of the job slot too.
  DocumentFixture() { doc.keepJobStrokes = true; }

  // Writes a plot file and stores it as the path of all three slots, as the queue does.
  void UseFile(const std::string& name, std::string_view content) {
    path = dir.WriteFile(name, content).string();
    for (DrawingSlot& slot : doc.slots) slot.path = path;
  }
  // The file as the reader alone gives it.
  PlotDrawing Loaded() {
    PlotReaderContext context{clock, glyphs, prompt, {}};
    PlotDrawing drawing;
    EXPECT_TRUE(LoadPlotFile(drawing, path, context));
    return drawing;
  }
  int PreparedCount() const {
    return static_cast<int>(std::count_if(doc.slots.begin(), doc.slots.end(),
                                          [](const DrawingSlot& s) { return s.prepared; }));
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

TEST(PrepareDrawingTest, JobSlotIsMeasuredBandedAndTheOnlyOnePrepared) {
  DocumentFixture f;
  f.UseFile("rect.plt", kRectangle);
  ASSERT_TRUE(f.doc.PrepareDrawing(kJobDrawing));

  const JobGeometry& g = f.doc.slots[kJobDrawing].geometry;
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
  EXPECT_FALSE(f.doc.tooWide);

  const BandLists& bands = f.doc.slots[kJobDrawing].bands;
  ASSERT_EQ(bands.size(), 28u);
  size_t pieces = 0;
  for (const SegmentList& band : bands) pieces += band.size();
  EXPECT_GE(pieces, 4u);
  EXPECT_EQ(f.PreparedCount(), 1);
  EXPECT_TRUE(f.doc.slots[kJobDrawing].prepared);

  ASSERT_TRUE(f.doc.PrepareDrawing(kMeasureDrawing));
  EXPECT_EQ(f.PreparedCount(), 1);
  EXPECT_TRUE(f.doc.slots[kMeasureDrawing].prepared);
  EXPECT_TRUE(f.doc.slots[kMeasureDrawing].bands.size() == 28u);
  for (const SegmentList& band : f.doc.slots[kMeasureDrawing].bands) EXPECT_TRUE(band.empty());
}

TEST(PrepareDrawingTest, MissingFileFailsWithNothingPrepared) {
  DocumentFixture f;
  for (DrawingSlot& slot : f.doc.slots) slot.path = (f.dir.path() / "gone.plt").string();
  EXPECT_FALSE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_EQ(f.PreparedCount(), 0);
  EXPECT_FALSE(f.doc.PrepareDrawing(7));
}

// A drawing longer than MAXLENGTHM would print for hours; what would print is refused
// with the reason, while measuring still shows its size.
TEST(PrepareDrawingTest, DrawingLongerThanTheLimitIsRefusedForPrinting) {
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
    DocumentFixture f;
    f.doc.config.MAXLENGTHM = c.maxLengthM;
    f.UseFile("plot.plt", c.plot);
    for (int slot : {kJobDrawing, kPreviewDrawing}) {
      EXPECT_EQ(f.doc.PrepareDrawing(slot), c.prints) << c.name << ", slot " << slot;
      EXPECT_EQ(f.doc.lastError.find("MAXLENGTHM") != std::string::npos, !c.prints)
          << c.name << ": " << f.doc.lastError;
    }
    EXPECT_TRUE(f.doc.PrepareDrawing(kMeasureDrawing)) << c.name;
    EXPECT_TRUE(f.doc.lastError.empty()) << c.name;
  }
}

// The queue tells the user why a file did not print, so the document keeps the reason of
// its last failed preparation, whichever step failed.
TEST(PrepareDrawingTest, FailureLeavesItsReason) {
  DocumentFixture f;
  f.UseFile("noise.plt", std::string(100, '\0'));
  EXPECT_FALSE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_NE(f.doc.lastError.find("HP-GL"), std::string::npos) << f.doc.lastError;

  f.UseFile("rect.plt", kRectangle);
  f.doc.slots[kJobDrawing].geometry.startUnits = 8101;  // beyond maxY 8100
  EXPECT_FALSE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_FALSE(f.doc.lastError.empty());

  f.doc.slots[kJobDrawing].geometry.startUnits = 0;
  EXPECT_TRUE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_TRUE(f.doc.lastError.empty()) << f.doc.lastError;
}

TEST(PrepareDrawingTest, TurnsAndMirrorFollowTheSettings) {
  struct Case {
    const char* name;
    bool rotate;
    bool counterClockwise;
    bool mirror;
    int slot;
    // Where a point (x, y) of the file as read ends up, given its maxima.
    std::function<void(float& x, float& y, float maxX, float maxY)> place;
  };
  const Case cases[] = {
      {"standard turn only", false, false, false, kJobDrawing,
       [](float& x, float& y, float, float maxY) {
         std::tie(x, y) = std::make_tuple(maxY - y, x);
       }},
      {"quarter turn", true, false, false, kJobDrawing,
       [](float& x, float& y, float maxX, float maxY) {
         std::tie(x, y) = std::make_tuple(maxX - x, maxY - y);
       }},
      // Three quarters the other way, then the standard turn: back where it was.
      {"counter-clockwise", true, true, false, kJobDrawing, [](float&, float&, float, float) {}},
      // Mirrored inside [0, maxX] (leaving maxX − 100), then turned the mirrored way.
      {"mirror", false, false, true, kJobDrawing,
       [](float& x, float& y, float, float) { std::tie(x, y) = std::make_tuple(y, x - 100); }},
      // Measured drawings are turned back to the orientation before the standard turn.
      {"measure slot", false, false, false, kMeasureDrawing, [](float&, float&, float, float) {}},
      {"preview slot, quarter turn", true, false, false, kPreviewDrawing,
       [](float& x, float& y, float, float maxY) {
         std::tie(x, y) = std::make_tuple(maxY - y, x);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentFixture f;
    f.UseFile("lopsided.plt", kLopsided);
    f.doc.config.PRINTROTATION90 = c.rotate;
    f.doc.config.PRINTROTATION90_UNCLOCKWISE = c.counterClockwise;
    f.doc.config.PRINTMIRROR = c.mirror;
    ASSERT_TRUE(f.doc.PrepareDrawing(c.slot));

    PlotDrawing expected = f.Loaded();
    for (PlotSegment& s : expected.segments) {
      c.place(s.x1, s.y1, expected.extents.maxX, expected.extents.maxY);
      c.place(s.x2, s.y2, expected.extents.maxX, expected.extents.maxY);
    }
    ExpectSameStrokes(f.doc.slots[static_cast<size_t>(c.slot)].drawing.segments, expected.segments);
  }
}

TEST(PrepareDrawingTest, DrawingWiderThanTheMachineIsTurnedAndCut) {
  DocumentFixture f;
  ASSERT_EQ(f.doc.config.MAXWIDTH, 180.0f);

  f.UseFile("w170.plt", WideRectangle(68000));  // 170 cm across
  ASSERT_TRUE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_FALSE(f.doc.tooWide);
  EXPECT_FLOAT_EQ(f.doc.slots[kJobDrawing].geometry.widthM, 1.7f);
  EXPECT_EQ(f.doc.slots[kJobDrawing].geometry.segmentCount, 4u);

  f.UseFile("w190.plt", WideRectangle(76000));  // 190 cm across, 1 m along
  ASSERT_TRUE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_TRUE(f.doc.tooWide);
  const PlotDrawing& cut = f.doc.slots[kJobDrawing].drawing;
  const JobGeometry& g = f.doc.slots[kJobDrawing].geometry;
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

  // Measuring leaves the shared flag alone and the drawing uncut.
  ASSERT_TRUE(f.doc.PrepareDrawing(kMeasureDrawing));
  EXPECT_TRUE(f.doc.tooWide);
  EXPECT_FLOAT_EQ(f.doc.slots[kMeasureDrawing].geometry.widthM, 1.9f);
  EXPECT_EQ(f.doc.slots[kMeasureDrawing].geometry.segmentCount, 4u);
}

TEST(PrepareDrawingTest, MachineTooNarrowForAnyStripRefusesTheJob) {
  DocumentFixture f;
  f.doc.config.MAXWIDTH = 2.0f;
  f.UseFile("rect.plt", kRectangle);
  EXPECT_FALSE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_EQ(f.PreparedCount(), 0);
  EXPECT_TRUE(f.doc.PrepareDrawing(kMeasureDrawing));  // measuring never cuts
}

TEST(PrepareDrawingTest, StartPositionCutsTheJob) {
  DocumentFixture f;
  f.UseFile("rect.plt", kRectangle);
  JobGeometry& g = f.doc.slots[kJobDrawing].geometry;

  g.startUnits = 8101;  // beyond maxY 8100
  EXPECT_FALSE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_EQ(f.PreparedCount(), 0);

  // At maxY only the far side and the two long sides that reach it stay.
  g.startUnits = 8100;
  ASSERT_TRUE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_EQ(g.segmentCount, 3u);
  EXPECT_EQ(g.extents.maxY, 0);
  EXPECT_EQ(g.bandCount, 8);
  EXPECT_EQ(g.startUnits, 8100);
}

TEST(PrepareDrawingTest, JobFromAStartPositionShowsTheRemainingLength) {
  // As the queue starts a job: the job slot, then the preview slot with the cut flag.
  DocumentFixture f;
  f.UseFile("rect.plt", kRectangle);
  for (DrawingSlot& slot : f.doc.slots) slot.geometry.startUnits = 4000;
  ASSERT_TRUE(f.doc.PrepareDrawing(kJobDrawing));
  EXPECT_EQ(f.doc.slots[kJobDrawing].geometry.extents.maxY, 4100);
  f.doc.previewCut = true;
  ASSERT_TRUE(f.doc.PrepareDrawing(kPreviewDrawing));
  EXPECT_FLOAT_EQ(f.doc.slots[kJobDrawing].geometry.lengthM, 0.1f);
  EXPECT_TRUE(f.doc.slots[kPreviewDrawing].prepared);

  // Without the flag the preview slot shows the whole drawing.
  f.doc.previewCut = false;
  ASSERT_TRUE(f.doc.PrepareDrawing(kPreviewDrawing));
  EXPECT_EQ(f.doc.slots[kPreviewDrawing].geometry.segmentCount, 4u);
}

TEST(PrepareDrawingTest, EndLabelNamesTheMakerAndTheFileBelowTheDrawing) {
  DocumentFixture f;
  const std::string name = "a-marker-file-name-longer-than-thirty-two.plt";
  f.UseFile(name, kRectangle);
  f.doc.config.ENUSERNAME = true;
  f.doc.config.USERNAME = "裁床一号机ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  ASSERT_TRUE(f.doc.PrepareDrawing(kJobDrawing));

  const std::u32string asked = f.glyphs.characters;
  const std::u32string expected =
      U"裁床一号机ABCDEFGHIJKLMNOPQRSTUVWXYZ01"
      U"打印完成:a-marker-file-name-longer-than-t";
  EXPECT_EQ(asked, expected);
  EXPECT_EQ(f.glyphs.heights, (std::vector<int32_t>{288, 288}));
  EXPECT_EQ(f.glyphs.escapements, (std::vector<int32_t>{1800, 1800}));

  const PlotDrawing& drawing = f.doc.slots[kJobDrawing].drawing;
  const JobGeometry& g = f.doc.slots[kJobDrawing].geometry;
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
  for (const SegmentList& band : f.doc.slots[kJobDrawing].bands) banded += band.size();
  EXPECT_GE(banded, drawing.segments.size());
}

TEST(PrepareDrawingTest, JobWrappersDriveTheRasterOfTheJobSlot) {
  DocumentFixture f;
  f.UseFile("rect.plt", kRectangle);
  ASSERT_TRUE(f.doc.PrepareDrawing(kJobDrawing));
  ASSERT_TRUE(f.doc.PrepareRaster());
  EXPECT_TRUE(f.doc.raster.HasBuffers());
  EXPECT_EQ(f.doc.raster.geometry, &f.doc.slots[kJobDrawing].geometry);
  FrameSource& source = f.doc;
  EXPECT_EQ(&source.Geometry(), &f.doc.slots[kJobDrawing].geometry);
  EXPECT_EQ(&source.Plan(), &f.doc.slots[kJobDrawing].plan);
  EXPECT_TRUE(source.RenderLeader());
  EXPECT_TRUE(source.BuildLeaderFrame());
  EXPECT_TRUE(source.BuildFrame(0));
  f.doc.ReleaseRaster();
  EXPECT_FALSE(f.doc.raster.HasBuffers());
}

}  // namespace
// Long enough that the strokes are handed back in several stretches while being cut.
std::string Zigzag() {
  std::string plot = "IN;PU0,0;";
  for (int i = 1; i <= 200000; ++i) {
    plot += "PD" + std::to_string(i * 3) + "," + std::to_string((i % 2) * 4000) + ";";
  }
  return plot;
}

TEST(PrepareDrawingTest, JobStrokesMoveIntoTheBandsByDefault) {
  const std::string plot = Zigzag();
  DocumentFixture kept;
  kept.UseFile("job.plt", plot);
  ASSERT_TRUE(kept.doc.PrepareDrawing(kJobDrawing));
  DocumentFixture moved;
  moved.doc.keepJobStrokes = false;
  moved.UseFile("job.plt", plot);
  ASSERT_TRUE(moved.doc.PrepareDrawing(kJobDrawing));
  EXPECT_TRUE(moved.doc.slots[kJobDrawing].drawing.segments.empty());
  EXPECT_FALSE(kept.doc.slots[kJobDrawing].drawing.segments.empty());
  const BandLists& a = kept.doc.slots[kJobDrawing].bands;
  const BandLists& b = moved.doc.slots[kJobDrawing].bands;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_TRUE(test::SameStrokes(a[i], b[i])) << "band " << i;
  }
}

}  // namespace jetdesk
