/*
 * Builds DXF text in memory from (group code, value) pairs and reads it with ReadDxf, then
 * compares the strokes with hand-worked coordinates in millimetres. The coordinates come in at 40
 * plot units to the millimetre. Cases cover the shapes, block inserts, units, text placement,
 * refusals and the stroke limit. They also cover how garment-pattern layers print, through
 * StyleOfLayer and the summary ReadDxf leaves in the context. Every case uses a fresh DxfFixture,
 * so no clock, prompt, options or drawing carries over between cases.
 */
#include "plotfile/DxfReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plotfile/AamaLayers.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::FakeGlyphSource;
using test::RecordingPrompt;

// One group: its code and its value.
using Group = std::pair<int, std::string>;
using Groups = std::vector<Group>;

std::string Text(const Groups& groups) {
  // Each group is two lines, code then value, each ending in "\n". std::to_string writes doubles
  // with six decimals, so Line(0, 0, 10, 0) gives values such as "10.000000".
  std::string text;
  for (const auto& [code, value] : groups) text += std::to_string(code) + "\n" + value + "\n";
  return text;
}

// A whole file: optional header variables, blocks and entities.
std::string DxfFile(const Groups& entities, const Groups& blocks = {}, const Groups& header = {}) {
  Groups all;
  // HEADER and BLOCKS sections are written only when given and always before ENTITIES. The file
  // always ends with ENDSEC then EOF, so an empty entity list still gives a well-formed file.
  if (!header.empty()) {
    all.insert(all.end(), {{0, "SECTION"}, {2, "HEADER"}});
    all.insert(all.end(), header.begin(), header.end());
    all.push_back({0, "ENDSEC"});
  }
  if (!blocks.empty()) {
    all.insert(all.end(), {{0, "SECTION"}, {2, "BLOCKS"}});
    all.insert(all.end(), blocks.begin(), blocks.end());
    all.push_back({0, "ENDSEC"});
  }
  all.insert(all.end(), {{0, "SECTION"}, {2, "ENTITIES"}});
  all.insert(all.end(), entities.begin(), entities.end());
  all.insert(all.end(), {{0, "ENDSEC"}, {0, "EOF"}});
  return Text(all);
}

// Start point goes in groups 10/20 and end point in 11/21; the layer defaults to "0".
Groups Line(double x1, double y1, double x2, double y2, const std::string& layer = "0") {
  return {{0, "LINE"},
          {8, layer},
          {10, std::to_string(x1)},
          {20, std::to_string(y1)},
          {11, std::to_string(x2)},
          {21, std::to_string(y2)}};
}

// Parts are appended in the order given, so the entity and stroke order follow the argument order.
Groups Join(std::initializer_list<Groups> parts) {
  Groups all;
  for (const Groups& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Members are built in declaration order, and context binds references to clock, glyphs and
// prompt. Those three must stay declared above it or the context would bind to unbuilt objects.
struct DxfFixture {
  VirtualClock clock;
  FakeGlyphSource glyphs;
  RecordingPrompt prompt;
  PlotReaderContext context{clock, glyphs, prompt, {}};
  PlotDrawing drawing;

  // DxfKindOf sees the same whole text that is streamed, so a file it calls binary or not DXF
  // reaches ReadDxf with that kind.
  bool Read(const std::string& file) {
    std::istringstream in(file);
    return ReadDxf(drawing, in, DxfKindOf(file), context);
  }
};

// Mm and the text checks multiply by this, so 25.4 mm is 1016 plot units.
constexpr double kUnitsPerMm = 40.0;

// An expected stroke in millimetres.
PlotSegment Mm(double x1, double y1, double x2, double y2) {
  return {static_cast<float>(x1 * kUnitsPerMm), static_cast<float>(y1 * kUnitsPerMm),
          static_cast<float>(x2 * kUnitsPerMm), static_cast<float>(y2 * kUnitsPerMm)};
}

void ExpectNear(const PlotSegment& got, const PlotSegment& want) {
  // 0.01 plot units is 0.00025 mm. Each end is compared separately, so a stroke drawn in the
  // opposite direction fails.
  constexpr float kSlack = 0.01f;
  EXPECT_NEAR(got.x1, want.x1, kSlack);
  EXPECT_NEAR(got.y1, want.y1, kSlack);
  EXPECT_NEAR(got.x2, want.x2, kSlack);
  EXPECT_NEAR(got.y2, want.y2, kSlack);
}

// The way a case is checked: exact strokes, or the chord count and some points.
struct ShapeCase {
  const char* name;
  std::string file;
  size_t strokes;                                    // strokes expected
  std::vector<std::pair<size_t, PlotSegment>> some;  // stroke index → stroke (mm)
};

TEST(DxfReader, ShapesBecomeTheirWorkedOutStrokes) {
  // Block INNER has its base at the origin and holds one unit line along x.
  const Groups kInner =
      Join({{{0, "BLOCK"}, {2, "INNER"}, {10, "0"}, {20, "0"}}, Line(0, 0, 1, 0), {{0, "ENDBLK"}}});
  // OUTER's base is (10, 0), so INNER placed at (10, 0) starts at OUTER's base.
  const Groups kOuter =
      Join({{{0, "BLOCK"}, {2, "OUTER"}, {10, "10"}, {20, "0"}},
            {{0, "INSERT"}, {2, "INNER"}, {10, "10"}, {20, "0"}, {41, "2"}, {42, "2"}, {50, "90"}},
            {{0, "ENDBLK"}}});
  // Curves are cut into chords of 5°. The 90° arc gives 18 chords, and so does the arc from 270°
  // to 0°, which runs counter-clockwise through 360° and ends at (10, 0). A full circle gives 72
  // chords starting at angle 0. The closed LWPOLYLINE (flag 70 = 1) adds a third stroke back to
  // the first vertex. The open POLYLINE gives 36 arc chords plus stroke 36, the straight edge to
  // (10, 7). The ellipse has semi-axes 20 and 0.5 × 20 = 10 and runs from parameter 0 to π/2,
  // ending at (-10, 0).
  const std::vector<ShapeCase> cases = {
      {"line", DxfFile(Line(0, 0, 10, 0)), 1, {{0, Mm(0, 0, 10, 0)}}},
      {"closed lwpolyline",
       DxfFile({{0, "LWPOLYLINE"},
                {90, "3"},
                {70, "1"},
                {10, "0"},
                {20, "0"},
                {10, "10"},
                {20, "0"},
                {10, "10"},
                {20, "5"}}),
       3,
       {{0, Mm(0, 0, 10, 0)}, {1, Mm(10, 0, 10, 5)}, {2, Mm(10, 5, 0, 0)}}},
      // Bulge 1: a half circle counter-clockwise, below the chord, in 36 chords of 5°.
      {"lwpolyline bulge",
       DxfFile(
           {{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "10"}, {20, "0"}}),
       36,
       {{0, Mm(0, 0, 5 - 5 * std::cos(M_PI / 36), -5 * std::sin(M_PI / 36))},
        {17, Mm(5 - 5 * std::cos(17 * M_PI / 36), -5 * std::sin(17 * M_PI / 36), 5, -5)},
        {35, Mm(5 + 5 * std::cos(M_PI / 36), -5 * std::sin(M_PI / 36), 10, 0)}}},
      // A vertex's bulge of -1 bends the way to the next vertex clockwise, above it.
      {"polyline vertices",
       DxfFile({{0, "POLYLINE"},
                {66, "1"},
                {70, "0"},
                {0, "VERTEX"},
                {10, "0"},
                {20, "0"},
                {42, "-1"},
                {0, "VERTEX"},
                {10, "10"},
                {20, "0"},
                {0, "VERTEX"},
                {10, "10"},
                {20, "7"},
                {0, "SEQEND"}}),
       37,
       {{17, Mm(5 - 5 * std::cos(17 * M_PI / 36), 5 * std::sin(17 * M_PI / 36), 5, 5)},
        {36, Mm(10, 0, 10, 7)}}},
      {"arc",
       DxfFile({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "10"}, {50, "0"}, {51, "90"}}),
       18,
       {{0, Mm(10, 0, 10 * std::cos(M_PI / 36), 10 * std::sin(M_PI / 36))},
        {17, Mm(10 * std::cos(17 * M_PI / 36), 10 * std::sin(17 * M_PI / 36), 0, 10)}}},
      {"arc over zero",
       DxfFile({{0, "ARC"}, {10, "0"}, {20, "0"}, {40, "10"}, {50, "270"}, {51, "0"}}),
       18,
       {{17, Mm(10 * std::cos(M_PI / 36), -10 * std::sin(M_PI / 36), 10, 0)}}},
      {"circle",
       DxfFile({{0, "CIRCLE"}, {10, "5"}, {20, "5"}, {40, "5"}}),
       72,
       {{0, Mm(10, 5, 5 + 5 * std::cos(M_PI / 36), 5 + 5 * std::sin(M_PI / 36))},
        {17, Mm(5 + 5 * std::cos(17 * M_PI / 36), 5 + 5 * std::sin(17 * M_PI / 36), 5, 10)}}},
      // Major axis along Y, half as wide: the quarter from the top ends on the left.
      {"ellipse",
       DxfFile({{0, "ELLIPSE"},
                {10, "0"},
                {20, "0"},
                {11, "0"},
                {21, "20"},
                {40, "0.5"},
                {41, "0"},
                {42, std::to_string(M_PI / 2)}}),
       18,
       {{17, Mm(-10 * std::sin(17 * M_PI / 36), 20 * std::cos(17 * M_PI / 36), -10, 0)}}},
      // INNER's line, doubled and turned a quarter in OUTER, then tripled and turned again
      // in the drawing: (0,0)-(1,0) → (0,0)-(0,2) at OUTER's base → (0,0)-(-6,0) → +(100,100).
      {"nested inserts",
       DxfFile({{0, "INSERT"},
                {2, "OUTER"},
                {10, "100"},
                {20, "100"},
                {41, "3"},
                {42, "3"},
                {50, "90"}},
               Join({kInner, kOuter})),
       1,
       {{0, Mm(100, 100, 94, 100)}}},
      {"insert grid",
       DxfFile({{0, "INSERT"},
                {2, "INNER"},
                {10, "0"},
                {20, "0"},
                {70, "2"},
                {71, "2"},
                {44, "5"},
                {45, "3"}},
               kInner),
       4,
       {{0, Mm(0, 0, 1, 0)}, {1, Mm(5, 0, 6, 0)}, {2, Mm(0, 3, 1, 3)}, {3, Mm(5, 3, 6, 3)}}},
      {"inches by $INSUNITS",
       DxfFile(Line(0, 0, 1, 0), {}, {{9, "$INSUNITS"}, {70, "1"}}),
       1,
       {{0, Mm(0, 0, 25.4, 0)}}},
      {"inches by $MEASUREMENT",
       DxfFile(Line(0, 0, 1, 0), {}, {{9, "$MEASUREMENT"}, {70, "0"}}),
       1,
       {{0, Mm(0, 0, 25.4, 0)}}},
      {"pattern file in inches",
       DxfFile(
           Join({Line(0, 0, 1, 0, "1"), {{0, "TEXT"}, {8, "1"}, {1, "UNITS: english"}, {40, "0"}}}),
           {}, {{9, "$INSUNITS"}, {70, "4"}}),
       1,
       {{0, Mm(0, 0, 25.4, 0)}}},
      {"skipped entities",
       DxfFile(Join({{{0, "HATCH"}, {91, "99999999"}}, Line(0, 0, 1, 0)})),
       1,
       {{0, Mm(0, 0, 1, 0)}}},
  };
  // ASSERT returns from the whole test, so the first failing case stops the cases after it. The
  // size check is what keeps the indexing below within the list.
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    DxfFixture f;
    ASSERT_TRUE(f.Read(c.file)) << f.context.lastError;
    ASSERT_EQ(f.drawing.segments.size(), c.strokes);
    for (const auto& [index, stroke] : c.some) ExpectNear(f.drawing.segments[index], stroke);
  }
}

// The quadratic spline through (0,0), (10,20), (20,0) is y = 2x - x²/10 (mm); its chords
// stay within 0.05 mm of it.
TEST(DxfReader, SplineChordsStayWithinTheTolerance) {
  DxfFixture f;
  // Degree 2 (71), six knots 0,0,0,1,1,1 and three control points make a single quadratic Bézier.
  // x = 20t and y = 40t(1 − t) give y = 2x − x²/10.
  ASSERT_TRUE(f.Read(DxfFile({{0, "SPLINE"},
                              {71, "2"},
                              {72, "6"},
                              {73, "3"},
                              {40, "0"},
                              {40, "0"},
                              {40, "0"},
                              {40, "1"},
                              {40, "1"},
                              {40, "1"},
                              {10, "0"},
                              {20, "0"},
                              {10, "10"},
                              {20, "20"},
                              {10, "20"},
                              {20, "0"}})));
  const SegmentList& s = f.drawing.segments;
  // More than 8 chords shows that the curve was subdivided rather than drawn as its control
  // polygon.
  ASSERT_GT(s.size(), 8u);
  ExpectNear({s.front().x1, s.front().y1, s.back().x2, s.back().y2}, Mm(0, 0, 20, 0));
  for (size_t i = 0; i < s.size(); ++i) {
    if (i > 0) {
      // Exact equality: each chord must start at the very float where the previous one ended, with
      // no gap from rounding.
      EXPECT_EQ(s[i].x1, s[i - 1].x2);
    }
    // The midpoint of a chord lies farthest from the curve, so checking it bounds how far each
    // chord strays.
    const double xMm = double{s[i].x1 + s[i].x2} / 2 / kUnitsPerMm;
    const double yMm = double{s[i].y1 + s[i].y2} / 2 / kUnitsPerMm;
    EXPECT_LT(std::fabs(yMm - (2 * xMm - xMm * xMm / 10)), 0.05) << i;
  }
}

// The fake font draws each character as a unit triangle 10 + 3 units apart, so "AB" is 14
// glyph units wide and one high: at height 2 mm it is 28 mm wide and 2 mm high.
TEST(DxfReader, TextsSitOnTheirAlignmentPoints) {
  struct TextCase {
    const char* name;
    Groups text;
    Extents mm;  // expected box of the strokes, mm
  };
  // Insertion point at the origin, height 2 mm, no alignment groups, so "AB" sits left-aligned on
  // the baseline at (0, 0).
  const Groups kText = {{0, "TEXT"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "AB"}};
  // With 72 = 2, group 11/21 is the right end, so the 28 mm text spans 72 to 100. With 72 = 1 and
  // 73 = 3 it is centred on x with its top on y 0. Turned 90°, the text runs up the y axis, and 41
  // = 2 doubles its width to 56. The MTEXT font code is not drawn: only "AB" gives strokes. With
  // two lines at height 3 mm, the top line spans −3 to 0 and the second −8 to −5, so the baselines
  // are 5 mm apart.
  const std::vector<TextCase> cases = {
      {"left baseline", kText, {0, 0, 28, 2}},
      {"right", Join({kText, {{72, "2"}, {11, "100"}, {21, "0"}}}), {72, 0, 100, 2}},
      {"centre top", Join({kText, {{72, "1"}, {73, "3"}, {11, "0"}, {21, "0"}}}), {-14, -2, 14, 0}},
      {"turned", Join({kText, {{50, "90"}}}), {-2, 0, 0, 28}},
      {"wide", Join({kText, {{41, "2"}}}), {0, 0, 56, 2}},
      {"mtext middle centre",
       {{0, "MTEXT"}, {10, "0"}, {20, "0"}, {40, "2"}, {71, "5"}, {1, "{\\fArial;AB}"}},
       {-14, -1, 14, 1}},
      // Two lines 2 × 5/3 mm apart; the top left corner on the point.
      {"mtext two lines",
       {{0, "MTEXT"}, {10, "0"}, {20, "0"}, {40, "3"}, {71, "1"}, {1, "A\\PB"}},
       {0, -8, 3, 0}},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    DxfFixture f;
    ASSERT_TRUE(f.Read(DxfFile(c.text))) << f.context.lastError;
    const Extents box = ComputeExtents(f.drawing.segments);
    // 0.5 plot units is 0.0125 mm.
    constexpr double kSlack = 0.5;  // plot units
    EXPECT_NEAR(double{box.minX}, double{c.mm.minX} * kUnitsPerMm, kSlack);
    EXPECT_NEAR(double{box.minY}, double{c.mm.minY} * kUnitsPerMm, kSlack);
    EXPECT_NEAR(double{box.maxX}, double{c.mm.maxX} * kUnitsPerMm, kSlack);
    EXPECT_NEAR(double{box.maxY}, double{c.mm.maxY} * kUnitsPerMm, kSlack);
  }
}

TEST(DxfReader, BadInputIsRefusedWithItsReason) {
  // Block SELF inserts itself, so expanding it would never end; the reader has to name the block
  // instead.
  const Groups kSelf = {{0, "BLOCK"}, {2, "SELF"}, {0, "INSERT"}, {2, "SELF"}, {0, "ENDBLK"}};
  const struct {
    const char* name;
    std::string file;
    const char* reason;  // part of the message
  } cases[] = {
      {"binary", "AutoCAD Binary DXF\r\n\x1a", "二进制"},
      {"not a DXF", "IN;PU0,0;PD100,0;", "不是 DXF"},
      {"group code not a number", "0\nSECTION\n2\nENTITIES\nLINE\n0\n", "第 5 行"},
      {"unknown unit", DxfFile(Line(0, 0, 1, 0), {}, {{9, "$INSUNITS"}, {70, "13"}}),
       "$INSUNITS=13"},
      {"unknown pattern unit", DxfFile({{0, "TEXT"}, {1, "Units: furlong"}}), "furlong"},
      {"insert cycle", DxfFile({{0, "INSERT"}, {2, "SELF"}}, kSelf), "SELF"},
      {"beyond the paper", DxfFile(Line(0, 0, 1e300, 0)), "超出范围"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DxfFixture f;
    EXPECT_FALSE(f.Read(c.file));
    EXPECT_NE(f.context.lastError.find(c.reason), std::string::npos) << f.context.lastError;
    EXPECT_TRUE(f.drawing.segments.empty());
  }
}

TEST(DxfReader, TooManyStrokesAreRefused) {
  DxfFixture f;
  // A circle gives 72 chords, one more than the limit, and the message has to name the limit.
  f.context.maxSegments = 71;
  EXPECT_FALSE(f.Read(DxfFile({{0, "CIRCLE"}, {40, "5"}})));
  EXPECT_NE(f.context.lastError.find("71"), std::string::npos);
}

TEST(DxfReader, KnowsADxfByItsStart) {
  // Leading blanks with CRLF endings, a 999 comment group first, and a UTF-8 byte order mark
  // before the first group are all still ASCII DXF. A file that does not open with SECTION is not.
  EXPECT_EQ(DxfKindOf("  0\r\nSECTION\r\n"), DxfKind::kAscii);
  EXPECT_EQ(DxfKindOf("999\nmade by hand\n0\nSECTION\n"), DxfKind::kAscii);
  // Split so the "0" that follows is not read as a further hex digit of \xBF.
  EXPECT_EQ(DxfKindOf("\xEF\xBB\xBF"
                      "0\nSECTION\n"),
            DxfKind::kAscii);
  EXPECT_EQ(DxfKindOf("AutoCAD Binary DXF\r\n\x1a"), DxfKind::kBinary);
  EXPECT_EQ(DxfKindOf("IN;SP1;PU0,0;PD100,0;"), DxfKind::kNotDxf);
  EXPECT_EQ(DxfKindOf("0\nLINE\n"), DxfKind::kNotDxf);
  // The extension is matched without regard to case, and only the last extension counts.
  EXPECT_TRUE(HasDxfName("/work/SHIRT.Dxf"));
  EXPECT_FALSE(HasDxfName("/work/shirt.dxf.plt"));
}

// A pattern piece as garment CAD writes it: a block per piece with its layers, placed by
// an INSERT; the summary says what `info` shows.
TEST(DxfReader, PatternPieceLayersPrintByTheirMeaning) {
  // Block FRONT holds one entity per layer meaning: a boundary, a turn point that prints nothing,
  // a mirror line, a sew line, a drill hole and the piece name text.
  const Groups kPiece = Join({{{0, "BLOCK"}, {8, "1"}, {2, "FRONT"}, {10, "0"}, {20, "0"}},
                              Line(0, 0, 100, 0, "1"),    // boundary: solid
                              Line(0, 0, 0, 1, "2"),      // turn point: not drawn
                              Line(0, 10, 12, 10, "6"),   // mirror line: dashed 4 + 2 mm
                              Line(0, 20, 12, 20, "14"),  // sew line: dashed
                              {{0, "POINT"}, {8, "13"}, {10, "50"}, {20, "50"}},  // drill hole
                              {{0, "TEXT"}, {8, "1"}, {1, "Piece Name: FRONT"}, {40, "0"}},
                              {{0, "ENDBLK"}}});
  // The style and units texts outside the block feed the summary. The DIMENSION is skipped and
  // only counted.
  const std::string file =
      DxfFile(Join({{{0, "TEXT"}, {8, "1"}, {1, "Style Name: SHIRT-12"}, {40, "0"}},
                    {{0, "TEXT"}, {8, "1"}, {1, "Units: METRIC"}, {40, "0"}},
                    {{0, "INSERT"}, {8, "1"}, {2, "FRONT"}, {10, "0"}, {20, "0"}},
                    {{0, "DIMENSION"}, {70, "0"}}}),
              kPiece);
  DxfFixture f;
  ASSERT_TRUE(f.Read(file)) << f.context.lastError;
  const SegmentList& s = f.drawing.segments;
  // Boundary 1, mirror 12 mm as 4, gap 2, 4, gap 2 → 2 dashes, sew line the same, the
  // drill mark a circle of 72 chords and a cross.
  ASSERT_EQ(s.size(), 1u + 2 + 2 + 72 + 2);
  ExpectNear(s[0], Mm(0, 0, 100, 0));
  ExpectNear(s[1], Mm(0, 10, 4, 10));
  ExpectNear(s[2], Mm(6, 10, 10, 10));
  ExpectNear(s[5], Mm(51.5, 50, 50 + 1.5 * std::cos(M_PI / 36), 50 + 1.5 * std::sin(M_PI / 36)));
  ExpectNear(s[77], Mm(48.5, 50, 51.5, 50));
  ExpectNear(s[78], Mm(50, 48.5, 50, 51.5));
  ASSERT_TRUE(f.context.dxfFacts.has_value());
  const DxfSummary& summary = *f.context.dxfFacts;
  EXPECT_EQ(summary.convention, DxfConvention::kAama);
  EXPECT_EQ(summary.styleName, "SHIRT-12");
  EXPECT_EQ(summary.unitName, "mm");
  EXPECT_EQ(summary.pieces, 1);
  EXPECT_EQ(summary.skipped, (std::map<std::string, size_t>{{"DIMENSION", 1}}));

  // Sew lines off, the boundary left out by name, drill marks of 5 mm.
  DxfFixture g;
  // Layers " 1 ,x" are left out, drill marks are 5 mm and sew lines are off. The blanks around "1"
  // still leave layer 1 out, and "x" matches no layer. The result is the two mirror dashes, then
  // the circle at 2 to 73, then the cross at 74 and 75, now 5 mm wide.
  g.context.dxf = {" 1 ,x", 5.0f, false};
  ASSERT_TRUE(g.Read(file));
  ASSERT_EQ(g.drawing.segments.size(), 2u + 72 + 2);
  ExpectNear(g.drawing.segments[74], Mm(47.5, 50, 52.5, 50));
}

TEST(AamaLayers, EachLayerPrintsByItsMeaning) {
  // Fields run: left-out layer names, drill mark size in mm, sew lines on.
  const DxfOptions kDefaults;
  const DxfOptions kNoSewLines{"", kDefaultDrillMarkMm, false};
  const DxfOptions kLeftOut{"8, Notes", kDefaultDrillMarkMm, true};
  const struct {
    const char* layer;
    DxfConvention convention;
    const DxfOptions& options;
    LayerStyle style;
  } cases[] = {
      {"1", DxfConvention::kAama, kDefaults, {true, false, false}},
      {"2", DxfConvention::kAama, kDefaults, {false, false, false}},
      {"3", DxfConvention::kAstm, kDefaults, {false, false, false}},
      {"4", DxfConvention::kAama, kDefaults, {true, false, false}},
      {"6", DxfConvention::kAstm, kDefaults, {true, true, false}},
      {"7", DxfConvention::kAama, kDefaults, {true, false, false}},
      {"13", DxfConvention::kAama, kDefaults, {true, false, true}},
      {"14", DxfConvention::kAama, kDefaults, {true, true, false}},
      {"14", DxfConvention::kAama, kNoSewLines, {false, false, false}},
      {"82", DxfConvention::kAstm, kDefaults, {true, false, false}},
      {"8", DxfConvention::kAama, kLeftOut, {false, false, false}},
      {"notes", DxfConvention::kPlain, kLeftOut, {false, false, false}},
      {"2", DxfConvention::kPlain, kDefaults, {true, false, false}},
      {"13", DxfConvention::kPlain, kDefaults, {true, false, false}},
  };
  for (const auto& c : cases) {
    // The trace names the layer and the convention's number, since the same layer appears under
    // more than one convention and option set.
    SCOPED_TRACE(std::string(c.layer) + " " + std::to_string(static_cast<int>(c.convention)));
    const LayerStyle style = StyleOfLayer(c.layer, c.convention, c.options);
    EXPECT_EQ(style.drawn, c.style.drawn);
    EXPECT_EQ(style.dashed, c.style.dashed);
    EXPECT_EQ(style.drillMarks, c.style.drillMarks);
  }
}

}  // namespace
}  // namespace jetdesk
