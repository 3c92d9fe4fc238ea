/*
 * Checks the placement steps that reshape a parsed plot drawing before it is rasterised: quarter
 * turns, mirroring, swapping scale corrections, cutting into strips for a narrow machine, cutting
 * at a start line, and deriving job geometry and start units. Each test builds a PlotDrawing
 * through MakeDrawing, so its extents begin as the true bounds. It then calls one step and
 * compares the strokes as an unordered set, along with the extents and sizes that the step
 * rewrites. A step that refuses its input returns false and must leave the drawing as it was.
 */
#include "raster/Placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "config/PrintConfig.h"
#include "plotfile/HpglReader.h"
#include "raster/JobGeometry.h"

namespace jetdesk {
namespace {

// Extents come from ComputeExtents, so each test starts from the real bounds and any later change
// to them is the step's doing.
PlotDrawing MakeDrawing(SegmentList segments) {
  PlotDrawing drawing;
  drawing.segments = std::move(segments);
  drawing.extents = ComputeExtents(drawing.segments);
  return drawing;
}

// Exact float equality is enough because every expected coordinate here is reached without
// rounding, e.g. 1000 − 200 = 800.
bool SameSegment(const PlotSegment& a, const PlotSegment& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// A tuple of references, so comparing two keys orders strokes by x1, then y1, x2 and y2.
auto Key(const PlotSegment& s) {
  return std::tie(s.x1, s.y1, s.x2, s.y2);
}

// Both lists hold the same strokes, in any order.
void ExpectSameStrokes(SegmentList actual, SegmentList expected) {
  // Both lists arrive by value and are sorted with the same order, so strokes are matched by
  // position whatever order the step wrote them in. A size mismatch stops the helper before it
  // indexes past the shorter list.
  const auto less = [](const PlotSegment& a, const PlotSegment& b) { return Key(a) < Key(b); };
  std::sort(actual.begin(), actual.end(), less);
  std::sort(expected.begin(), expected.end(), less);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_TRUE(SameSegment(actual[i], expected[i]))
        << "stroke " << i << ": (" << actual[i].x1 << ", " << actual[i].y1 << ") to ("
        << actual[i].x2 << ", " << actual[i].y2 << "), expected (" << expected[i].x1 << ", "
        << expected[i].y1 << ") to (" << expected[i].x2 << ", " << expected[i].y2 << ")";
  }
}

// Not symmetric: maxX 700 and maxY 1000 differ and no stroke maps onto another under a turn or a
// mirror, so a wrong direction or turn count shows up.
const SegmentList kAsymmetric = {
    {100, 100, 700, 100}, {700, 100, 700, 400}, {250, 300, 100, 1000}, {650, 950, 400, 120}};

TEST(QuarterTurnTest, TurnsEachWayAndSwapsTheMaxima) {
  // With maxY 1000, (100, 200) becomes (800, 100) and (300, 1000) becomes (0, 300). The maxima 300
  // and 1000 trade places.
  PlotDrawing plain = MakeDrawing({{100, 200, 300, 1000}});
  plain.rotate = true;
  QuarterTurn(plain);  // (x, y) -> (maxY - y, x)
  ExpectSameStrokes(plain.segments, {{800, 100, 0, 300}});
  EXPECT_EQ(plain.extents.maxX, 1000);
  EXPECT_EQ(plain.extents.maxY, 300);
  EXPECT_EQ(plain.extents.minX, 100);  // the minima are left as they were
  EXPECT_EQ(plain.extents.minY, 200);

  // Mirrored, the turn uses the old maxX 300: (100, 200) becomes (200, 200) and (300, 1000)
  // becomes (1000, 0).
  PlotDrawing mirrored = MakeDrawing({{100, 200, 300, 1000}});
  mirrored.rotate = true;
  mirrored.mirror = true;
  QuarterTurn(mirrored);  // (x, y) -> (y, maxX - x)
  ExpectSameStrokes(mirrored.segments, {{200, 200, 1000, 0}});
  EXPECT_EQ(mirrored.extents.maxX, 1000);
  EXPECT_EQ(mirrored.extents.maxY, 300);
}

TEST(QuarterTurnTest, RaisesStaleMaximaEvenWithoutTurning) {
  PlotDrawing drawing = MakeDrawing(kAsymmetric);
  // Without rotate the points stay where they are, but the maxima are still raised to the largest
  // end: maxX climbs from 10 to 700 while 5000 is not lowered.
  drawing.extents.maxX = 10;
  drawing.extents.maxY = 5000;  // larger than any end: stays
  QuarterTurn(drawing);
  EXPECT_EQ(drawing.extents.maxX, 700);
  EXPECT_EQ(drawing.extents.maxY, 5000);
  ExpectSameStrokes(drawing.segments, kAsymmetric);
}

TEST(QuarterTurnTest, FourTurnsReturnEveryPoint) {
  for (bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirror" : "plain");
    PlotDrawing drawing = MakeDrawing(kAsymmetric);
    drawing.rotate = true;
    drawing.mirror = mirror;
    // Each turn swaps the maxima, so four turns must bring back both the points and the original
    // maxX and maxY.
    const Extents before = drawing.extents;
    for (int turn = 0; turn < 4; ++turn) QuarterTurn(drawing);
    ExpectSameStrokes(drawing.segments, kAsymmetric);
    EXPECT_EQ(drawing.extents.maxX, before.maxX);
    EXPECT_EQ(drawing.extents.maxY, before.maxY);
  }
}

TEST(QuarterTurnTest, ThreeTurnsGoTheOtherWay) {
  PlotDrawing three = MakeDrawing(kAsymmetric);
  three.rotate = true;
  // Three plain turns equal one mirrored turn, which shows that the mirror flag turns the opposite
  // way.
  for (int turn = 0; turn < 3; ++turn) QuarterTurn(three);
  PlotDrawing otherWay = MakeDrawing(kAsymmetric);
  otherWay.rotate = true;
  otherWay.mirror = true;
  QuarterTurn(otherWay);
  ExpectSameStrokes(three.segments, otherWay.segments);
  EXPECT_EQ(three.extents.maxX, otherWay.extents.maxX);
  EXPECT_EQ(three.extents.maxY, otherWay.extents.maxY);
}

TEST(MirrorXTest, MirrorsInsideTheWidthOnlyWhenAsked) {
  PlotDrawing drawing = MakeDrawing({{100, 5, 700, 6}, {300, 7, 300, 8}});
  // mirror is still false, so nothing moves.
  MirrorX(drawing);
  ExpectSameStrokes(drawing.segments, {{100, 5, 700, 6}, {300, 7, 300, 8}});

  drawing.mirror = true;
  // With maxX 700, x becomes 700 − x: 100 → 600, 700 → 0, 300 → 400. minX is not recomputed.
  MirrorX(drawing);
  ExpectSameStrokes(drawing.segments, {{600, 5, 0, 6}, {400, 7, 400, 8}});
  EXPECT_EQ(drawing.extents.maxX, 600);  // the largest new X, not the old maxX
  EXPECT_EQ(drawing.extents.minX, 100);

  // A single vertical stroke at maxX lands on 0, and maxX follows it down to 0.
  PlotDrawing line = MakeDrawing({{700, 0, 700, 10}});
  line.mirror = true;
  MirrorX(line);
  EXPECT_EQ(line.extents.maxX, 0);
}

TEST(SwapScaleTest, MovesTheCorrectionsToTheOtherAxis) {
  PlotDrawing drawing = MakeDrawing({{100, 100, 400, 1000}});
  drawing.scaleX = 2.0f;
  drawing.scaleY = 0.5f;
  // Each axis is multiplied by the other axis's scale over its own. For x that is 0.5 / 2 = 0.25
  // (100 → 25, 400 → 100); for y it is 2 / 0.5 = 4 (100 → 400, 1000 → 4000).
  SwapScale(drawing);
  ExpectSameStrokes(drawing.segments, {{25, 400, 100, 4000}});
  EXPECT_EQ(drawing.extents.maxX, 400);  // raised only, never lowered
  EXPECT_EQ(drawing.extents.maxY, 4000);
}

// Strips of d = 1000 units (5 cm less the 25 mm overlap): small enough to list every mark.
constexpr float kNarrowMachineCm = 5.0f;

TEST(SplitIntoStripsTest, PlacesPiecesAndMarksOfTwoStrips) {
  PlotDrawing drawing = MakeDrawing({
      {1800, 300, 200, 700},   // slanted, leaves strip 0 and ends in strip 1
      {1200, 100, 1200, 800},  // vertical, inside strip 1
  });
  // Each piece moves by (500 − strip × d, top of its strip), and strip tops are 1800 + strip × P
  // with P = maxY + 1800. The slanted stroke is cut at x 1000, y 500, so (200, 700) lands at (700,
  // 2500) and (1800, 300) at (1300, 4700).
  drawing.widthM = 0.04f;
  ASSERT_TRUE(SplitIntoStrips(drawing, kNarrowMachineCm, kDefaultMaxSegments));

  // n = 2, M = 800, P = 2600; strip tops at 1800 and 4400.
  const SegmentList expected = {
      // pieces
      {700, 2500, 1500, 2300},
      {500, 4900, 1300, 4700},
      {700, 4500, 700, 5200},
      // strip 0: right-edge dashes, top and bottom dashes, bottom cross on the right
      {1500, 1800, 1500, 2000},
      {1500, 2200, 1500, 2400},
      {400, 1800, 600, 1800},
      {800, 1800, 1000, 1800},
      {1200, 1800, 1400, 1800},
      {400, 2600, 600, 2600},
      {800, 2600, 1000, 2600},
      {1200, 2600, 1400, 2600},
      {1000, 2100, 2000, 3100},
      {1000, 3100, 2000, 2100},
      // strip 1 (last): left-edge dashes and top dashes only
      {500, 4400, 500, 4600},
      {500, 4800, 500, 5000},
      {400, 4400, 600, 4400},
      {800, 4400, 1000, 4400},
      {1200, 4400, 1400, 4400},
  };
  ExpectSameStrokes(drawing.segments, expected);
  // maxX is d + 500. maxY is n × P + 500, i.e. 2 × 2600 + 500 = 5700: half a cross past the end of
  // the last strip.
  EXPECT_EQ(drawing.extents.maxX, 1500);
  EXPECT_EQ(drawing.extents.maxY, 5700);
  // widthM becomes d units at 0.025 mm each plus 0.0125 m. lengthM takes the old width once per
  // strip plus 0.175 m.
  EXPECT_EQ(drawing.widthM, 1000 * 0.025f * 0.001f + 0.0125f);
  EXPECT_EQ(drawing.lengthM, 0.04f * 2 + 0.175f);
}

TEST(SplitIntoStripsTest, VerticalStrokesStayWholeInTheirStrip) {
  // Column 999 is the last of strip 0 and column 1000 the first of strip 1. A vertical stroke on
  // either side must be neither cut nor split between strips.
  PlotDrawing drawing = MakeDrawing({
      {999, 0, 999, 500},    // last column of strip 0
      {1000, 0, 1000, 500},  // first column of strip 1
      {1500, 40, 1500, 40},  // a dot
  });
  ASSERT_TRUE(SplitIntoStrips(drawing, kNarrowMachineCm, kDefaultMaxSegments));
  // M = 500, so P = 2300 and strip 1 begins at 1800 + 2300.
  const float top1 = 500 + 1800 + 1800;  // P + 1800
  const SegmentList& out = drawing.segments;
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const PlotSegment& s) {
    return SameSegment(s, {1499, 1800, 1499, 2300});
  }));
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](const PlotSegment& s) {
    return SameSegment(s, {500, top1, 500, top1 + 500});
  }));
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [&](const PlotSegment& s) {
    return SameSegment(s, {1000, top1 + 40, 1000, top1 + 40});
  }));
  // The zero-length dot must not produce NaN or infinity in any output coordinate.
  for (const PlotSegment& s : out) {
    EXPECT_TRUE(std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) &&
                std::isfinite(s.y2));
  }
}

TEST(SplitIntoStripsTest, JointCrossesAlternateBetweenStrips) {
  // No strokes: only marks. M = 9100 gives joint rows j = 0 and 1; three strips.
  PlotDrawing drawing;
  // Extents are set by hand with no strokes; maxX 2500 gives three strips of d = 1000.
  drawing.extents = {0, 0, 2500, 9100};
  ASSERT_TRUE(SplitIntoStrips(drawing, kNarrowMachineCm, kDefaultMaxSegments));
  const SegmentList& out = drawing.segments;
  const auto isDiagonal = [](const PlotSegment& s) {
    return std::abs(s.x2 - s.x1) == 1000 && std::abs(s.y2 - s.y1) == 1000;
  };
  // Strip 0: 2 × 2 right crosses + bottom; strip 1: 2 × (1 right + 2 left) + bottom;
  // strip 2: 2 × 1 left. Two diagonals each.
  EXPECT_EQ(std::count_if(out.begin(), out.end(), isDiagonal), 2 * (5 + 7 + 2));
  const float top1 = 9100 + 1800 + 1800;
  const auto has = [&](PlotSegment wanted) {
    return std::any_of(out.begin(), out.end(),
                       [&](const PlotSegment& s) { return SameSegment(s, wanted); });
  };
  // A cross centre sits on the strip edge at a joint row, with its diagonals reaching 500 either
  // way.
  EXPECT_TRUE(has({1000, 1800 + 3000 - 500, 2000, 1800 + 3000 + 500}));   // strip 0, right pair
  EXPECT_TRUE(has({0, top1 + 9000 - 500, 1000, top1 + 9000 + 500}));      // strip 1, left pair
  // The right-hand pair at row 3000 belongs to strip 0, so strip 1 must not repeat it.
  EXPECT_FALSE(has({1000, top1 + 3000 - 500, 2000, top1 + 3000 + 500}));  // no right pair
  // n × P + 500, with three strips and P = 9100 + 1800.
  EXPECT_EQ(drawing.extents.maxY, 3 * (9100 + 1800) + 500);
}

TEST(SplitIntoStripsTest, NarrowOtherSideGivesOneStripWithTopDashes) {
  // 180 cm machine: d = 71000. The other side (maxX 50000) fits one strip.
  PlotDrawing drawing = MakeDrawing({{0, 0, 50000, 76100}});
  drawing.widthM = 1.9f;
  ASSERT_TRUE(SplitIntoStrips(drawing, 180.0f, kDefaultMaxSegments));
  const SegmentList& out = drawing.segments;
  // Dashes start at 400 and repeat every 400 up to 71200, giving (71200 − 400) / 400 + 1 = 178.
  // With a single strip there are no edge dashes or crosses.
  ASSERT_EQ(out.size(), 1u + 178u);  // the stroke and dashes at v = 400 … 71200
  // The stroke is shifted by (500, 1800) like any piece of strip 0, and it is kept first in the
  // list.
  EXPECT_TRUE(SameSegment(out.front(), {500, 1800, 50500, 77900}));
  for (size_t i = 1; i < out.size(); ++i) {
    EXPECT_EQ(out[i].y1, 1800);
    EXPECT_EQ(out[i].y2, 1800);
  }
  EXPECT_EQ(out.back().x1, 71200);
  EXPECT_EQ(drawing.extents.maxX, 71500);
  EXPECT_EQ(drawing.extents.maxY, 76100 + 1800 + 500);
  EXPECT_EQ(drawing.widthM, 71000 * 0.025f * 0.001f + 0.0125f);
  EXPECT_EQ(drawing.lengthM, 1.9f + 0.175f);
}

TEST(SplitIntoStripsTest, RefusesWhatCannotBeCut) {
  // The stroke spans 100000000 units in x, which needs far more strips than any limit allows.
  const SegmentList strokes = {{0, 0, 100000000, 500}};
  struct Case {
    float maxWidthCm;
    size_t maxStrokes;
  };
  // 2.5 cm leaves no strip width at all; 2.6 cm leaves 40 units: millions of strips; 5 cm
  // gives strips that the caller's limit of one stroke cannot hold.
  for (const Case c : {Case{0.0f, kDefaultMaxSegments}, Case{2.5f, kDefaultMaxSegments},
                       Case{-10.0f, kDefaultMaxSegments}, Case{2.6f, kDefaultMaxSegments},
                       Case{kNarrowMachineCm, 1}}) {
    // Every refusal must leave the strokes, maxX and widthM untouched.
    SCOPED_TRACE(c.maxWidthCm);
    PlotDrawing drawing = MakeDrawing(strokes);
    drawing.extents.maxY = 100000000;
    drawing.widthM = 7.0f;
    EXPECT_FALSE(SplitIntoStrips(drawing, c.maxWidthCm, c.maxStrokes));
    ExpectSameStrokes(drawing.segments, strokes);
    EXPECT_EQ(drawing.extents.maxX, 100000000);
    EXPECT_EQ(drawing.widthM, 7.0f);
  }
}

TEST(CutAtStartTest, DropsMovesAndClipsAtTheStartLine) {
  PlotDrawing drawing = MakeDrawing({
      {10, 100, 10, 300},  // before the start: removed
      {20, 500, 20, 450},  // after: moved up by s + 1, ends ordered
      {0, 200, 800, 600},  // crosses: starts on the line, just inside the top
      {30, 300, 30, 400},  // reaches the line from above
      {40, 400, 50, 400},  // lies on the line
      {60, 900, 70, 1000},
  });
  // With start s = 400, y becomes y − 401 and each stroke is stored with its lower y first, so
  // (20, 500)-(20, 450) becomes 49 … 99. An end lying on the line comes out at −1, and an end cut
  // back from before the line comes out at 1.
  ASSERT_TRUE(CutAtStart(drawing, 400));
  // The crossing stroke meets y 400 halfway along, at x 400; its far end, 600, gives 199.
  const SegmentList expected = {
      {20, 49, 20, 99}, {400, 1, 800, 199}, {30, 1, 30, -1}, {40, -1, 50, -1}, {60, 499, 70, 599},
  };
  ExpectSameStrokes(drawing.segments, expected);
  // maxY is the old maxY less the start: 1000 − 400.
  EXPECT_EQ(drawing.extents.maxY, 600);
}

TEST(CutAtStartTest, StartAtMaxYKeepsOnlyWhatReachesIt) {
  PlotDrawing drawing =
      MakeDrawing({{10, 100, 10, 999}, {20, 100, 20, 1000}, {30, 1000, 40, 1000}});
  // The start equals maxY: a stroke ending at 999 is dropped, strokes touching 1000 are kept, and
  // maxY drops to 0.
  ASSERT_TRUE(CutAtStart(drawing, 1000));
  ExpectSameStrokes(drawing.segments, {{20, 1, 20, -1}, {30, -1, 40, -1}});
  EXPECT_EQ(drawing.extents.maxY, 0);
}

TEST(CutAtStartTest, StartBeyondTheDrawingChangesNothing) {
  PlotDrawing drawing = MakeDrawing(kAsymmetric);
  // A start past maxY returns false and leaves the strokes and extents as they were.
  EXPECT_FALSE(CutAtStart(drawing, 1001));
  ExpectSameStrokes(drawing.segments, kAsymmetric);
  EXPECT_EQ(drawing.extents.maxY, 1000);
}

// EdLineSection and 6653 steps per metre feed DeriveGeometry; the cartridge count sets the band
// height.
PrintConfig GeometryConfig(uint8_t cartridges) {
  PrintConfig config;
  config.JetPrintHead = cartridges;
  config.EdLineSection = 12.5f;
  config.DPINumPerM = 6653;
  return config;
}

TEST(DeriveGeometryTest, BandCountCoversTheDrawingAndTheLabelMargin) {
  struct Case {
    float maxY;
    int32_t bandCount;
  };
  // Bands touched at 500 units each, + 8 (even) or + 9 (odd), then up to a multiple of 4.
  const Case cases[] = {{0, 8},     {1, 12},    {500, 12},  {501, 12}, {900, 12},
                        {1500, 12}, {2000, 12}, {2001, 16}, {2501, 16}};
  // maxY rounds up to whole bands of 500. 2001 touches 5 bands, an odd count, so 5 + 9 = 14,
  // raised to 16. 2000 touches 4, so 4 + 8 = 12.
  const PrintConfig config = GeometryConfig(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxY);
    PlotDrawing drawing;
    drawing.extents.maxY = c.maxY;
    JobGeometry geometry;
    DeriveGeometry(geometry, drawing, config);
    EXPECT_EQ(geometry.bandHeight, 500);
    EXPECT_EQ(geometry.bandCount, c.bandCount);
  }
}

TEST(DeriveGeometryTest, StepsBandHeightAndFramesFollowTheConfiguration) {
  struct Case {
    uint8_t cartridges;
    float widthM;
    float lengthM;
    int32_t widthSteps;
    int32_t lengthSteps;
    int32_t bandHeight;
    int32_t bandsPerFrame;
  };
  // Steps are metres × 6653, truncated: 0.1 m gives 665 and 1.5 m gives 9979. Width is raised to
  // at least 0.6 m (3991 steps). Band height is 500 per cartridge, and three or four cartridges
  // hold two bands per frame instead of four.
  const Case cases[] = {
      {1, 0.3f, 2.0f, 3991, 13306, 500, 4},  // narrower than the minimum travel: 6653 × 0.6
      {2, 0.0f, 0.0f, 3991, 0, 1000, 4},     // empty drawing
      {3, 0.6f, 0.1f, 3991, 665, 1500, 2},
      {4, 1.5f, 20.0f, 9979, 133060, 2000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widthM);
    PlotDrawing drawing = MakeDrawing({{100, 100, 900, 900}});
    drawing.widthM = c.widthM;
    drawing.lengthM = c.lengthM;
    JobGeometry geometry;
    DeriveGeometry(geometry, drawing, GeometryConfig(c.cartridges));
    EXPECT_EQ(geometry.widthSteps, c.widthSteps);
    EXPECT_EQ(geometry.lengthSteps, c.lengthSteps);
    EXPECT_EQ(geometry.bandHeight, c.bandHeight);
    EXPECT_EQ(geometry.bandsPerFrame, c.bandsPerFrame);
    // segmentCount and extents are copied from the drawing, which holds one stroke reaching 900.
    EXPECT_EQ(geometry.segmentCount, 1u);
    EXPECT_EQ(geometry.extents.maxY, 900);
    EXPECT_EQ(geometry.widthM, c.widthM);
    EXPECT_EQ(geometry.lengthM, c.lengthM);
  }
}

TEST(DeriveGeometryTest, ResetKeepsOnlyTheStartPosition) {
  JobGeometry geometry;
  DeriveGeometry(geometry, MakeDrawing({{100, 100, 900, 900}}), GeometryConfig(2));
  geometry.leftMarginSteps = 1234;
  geometry.extentSteps = 99;
  geometry.stepB = 7;
  geometry.startCm = 12.35f;
  geometry.startUnits = 4940;
  // ResetGeometry zeroes the derived values and sets both margins to 400 and stepB to 1. It keeps
  // the start in both centimetres and units.
  ResetGeometry(geometry);
  EXPECT_EQ(geometry.bandHeight, 0);
  EXPECT_EQ(geometry.bandCount, 0);
  EXPECT_EQ(geometry.segmentCount, 0u);
  EXPECT_EQ(geometry.extents.maxY, 0);
  EXPECT_EQ(geometry.bandsPerFrame, 0);
  EXPECT_EQ(geometry.leftMarginSteps, 400);
  EXPECT_EQ(geometry.extentSteps, 400);
  EXPECT_EQ(geometry.stepB, 1);
  EXPECT_EQ(geometry.startCm, 12.35f);
  EXPECT_EQ(geometry.startUnits, 4940);
}

TEST(StartUnitsFromCmTest, TruncatesWithTheSinglePrecisionUnit) {
  // 400 units per centimetre: 12.35 gives 4940, but 10 gives 3999 because the single-precision
  // product falls just under 4000 and is truncated. A huge value saturates at the int32 maximum.
  EXPECT_EQ(StartUnitsFromCm(12.35f), 4940);
  EXPECT_EQ(StartUnitsFromCm(10.0f), 3999);
  EXPECT_EQ(StartUnitsFromCm(0.0f), 0);
  EXPECT_EQ(StartUnitsFromCm(1e12f), 2147483647);
}

}  // namespace
}  // namespace jetdesk
