/*
 * Tests turning text into plot strokes. A local fake supplies outlines in 16.16 fixed point and
 * records each font selection. RenderTextStrokes is checked for mapping each outline to a closed
 * polyline below the pen, advancing the pen per glyph, growing the box, reporting unsupported
 * records and missing fonts through the prompt, and taking the escapement from the angle.
 * PlaceLabelBlock is checked on fixed segments, then the system font and RenderLabelLines end to
 * end.
 */
#include "plotfile/TextStrokes.h"

#include <gtest/gtest.h>

#include <map>

#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {

// Defined in jetdesk beside PlotSegment so EXPECT_EQ on segments and segment lists finds it, and
// PrintTo gives failures a readable (x1,y1)->(x2,y2) form.
bool operator==(const PlotSegment& a, const PlotSegment& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}
void PrintTo(const PlotSegment& s, std::ostream* os) {
  *os << "(" << s.x1 << "," << s.y1 << ")->(" << s.x2 << "," << s.y2 << ")";
}

namespace {

// Whole plot units in 16.16 fixed point.
constexpr int32_t Fx(double units) {
  // The cast truncates toward zero, but -1.5 is exact here (-98304), so the rounding seen in the
  // results is the renderer's.
  return static_cast<int32_t>(units * 65536);
}
constexpr FixedPoint P(double x, double y) {
  return {Fx(x), Fx(y)};
}

// Outlines made up by the test, with a record of every font selection.
class FakeGlyphSource final : public GlyphSource {
 public:
  struct Selection {
    std::string face;
    int32_t height;
    int32_t escapement;
  };
  bool SelectFont(std::string_view face, int32_t height, int32_t escapementTenths) override {
    selections.push_back({std::string(face), height, escapementTenths});
    return !faceMissing;
  }
  // An unknown character gets the blank outline with its cell increment of 7, and the false return
  // does not stop rendering: the space in ". ." goes this way.
  bool GetGlyphOutline(char32_t character, GlyphOutline& outline) override {
    const auto found = glyphs.find(character);
    outline = found == glyphs.end() ? blank : found->second;
    return found != glyphs.end();
  }
  const std::string& LastError() const override { return error; }

  std::map<char32_t, GlyphOutline> glyphs;  // outlines by character
  GlyphOutline blank{{}, 7, 0};             // answer for any other character
  bool faceMissing = false;                 // every SelectFont fails
  std::string error = "找不到字体“宋体”";   // LastError
  std::vector<Selection> selections;        // every SelectFont call
};

TextRequest Request(std::string text, int32_t x = 100, int32_t y = 500, int32_t height = 20) {
  TextRequest request;
  request.height = height;
  request.x = x;
  request.y = y;
  request.text = std::move(text);
  return request;
}

class TextStrokesTest : public ::testing::Test {
 protected:
  FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  TextStrokeSet set;
};

TEST_F(TextStrokesTest, EmptyTextChangesNothing) {
  for (TextBoxStart start : {TextBoxStart::kAtPen, TextBoxStart::kAsItStands}) {
    Extents box{1, 2, 3, 4};
    SegmentList segments;
    EXPECT_TRUE(RenderTextStrokes(segments, box, Request(""), start, glyphs, prompt));
    EXPECT_TRUE(segments.empty());
    EXPECT_EQ(box.minX, 1);
    EXPECT_EQ(box.minY, 2);
    EXPECT_EQ(box.maxX, 3);
    EXPECT_EQ(box.maxY, 4);
  }
  EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(TextStrokesTest, PolygonOfKLinePointsGivesKPlusOneSegments) {
  // Start and points are placed below the top of the line: base = y - height = 480.
  // -1.5 and -0.5 truncate toward zero (to -1 and 0), not down.
  glyphs.glyphs[U'A'] = {
      {{P(0, 0), {{kCurveLine, {P(10, 0), P(10, 10)}}, {kCurveLine, {P(-1.5, -0.5)}}}}}, 20, 0};
  ASSERT_TRUE(RenderTextStrokes(set, Request("A"), glyphs, prompt));
  // (10,10) lands at (110,490) and (-1.5,-0.5) at (99,480); the last segment closes back to the
  // start (100,480).
  const SegmentList expected{
      {100, 480, 110, 480}, {110, 480, 110, 490}, {110, 490, 99, 480}, {99, 480, 100, 480}};
  EXPECT_EQ(set.segments, expected);
  // The box starts at the pen and grows by each record's end point only.
  EXPECT_EQ(set.box.minX, 99);
  EXPECT_EQ(set.box.maxX, 110);
  EXPECT_EQ(set.box.minY, 480);
  // maxY 500 is the pen's y, which no stroke reaches.
  EXPECT_EQ(set.box.maxY, 500);
}

TEST_F(TextStrokesTest, SplineControlsBecomePolylineVertices) {
  glyphs.glyphs[U'S'] = {{{P(0, 0), {{kCurveQuadraticSpline, {P(5, 10), P(10, 0)}}}}}, 20, 0};
  ASSERT_TRUE(RenderTextStrokes(set, Request("S", 0, 20), glyphs, prompt));
  // With the base at 0 points map one to one; the two spline controls become two straight
  // segments, and closing makes three.
  const SegmentList expected{{0, 0, 5, 10}, {5, 10, 10, 0}, {10, 0, 0, 0}};
  EXPECT_EQ(set.segments, expected);
}

TEST_F(TextStrokesTest, PenAdvancesByCellIncrementAndGap) {
  // Device increments: 20 right and 5 up (negative Y in device sense).
  glyphs.glyphs[U'.'] = {{{P(0, 0), {{kCurveLine, {P(1, 0)}}}}}, 20, -5};
  ASSERT_TRUE(RenderTextStrokes(set, Request(". .", 0, 20), glyphs, prompt));
  // The space is the fake's blank glyph: no strokes, 7 + 3 further on.
  ASSERT_EQ(set.segments.size(), 4u);
  // The first '.' gives segments 0 and 1. The pen then moves 20 + 3 right and 5 up, and the blank
  // space a further 7 + 3, so the second '.' starts at (33, 5).
  EXPECT_EQ(set.segments[2], (PlotSegment{33, 5, 34, 5}));
}

TEST_F(TextStrokesTest, UnsupportedRecordsAreReportedOnceEachAndSkipped) {
  glyphs.glyphs[U'C'] = {{{P(0, 0),
                           {{kCurveLine, {P(10, 0)}},
                            {kCurveCubicSpline, {P(5, 5), P(6, 6), P(7, 7)}},
                            {kCurveLine, {P(0, 10)}},
                            {kCurveCubicSpline, {P(1, 1), P(2, 2), P(3, 3)}}}}},
                         20,
                         0};
  ASSERT_TRUE(RenderTextStrokes(set, Request("C", 0, 20), glyphs, prompt));
  // The skipped cubic leaves the pen at (10,0), so the next line record starts where the first one
  // ended.
  const SegmentList expected{{0, 0, 10, 0}, {10, 0, 0, 10}, {0, 10, 0, 0}};
  EXPECT_EQ(set.segments, expected);
  EXPECT_EQ(prompt.messages, (std::vector<std::string>{"字体不支持", "字体不支持"}));
}

TEST_F(TextStrokesTest, SelectsFontWithTruncatedEscapement) {
  const struct {
    float angle;
    int32_t escapement;
  } cases[] = {{180.0f, 1800}, {12.37f, 123}, {0.0f, 0}, {-45.55f, -455}, {90.0f, 900}};
  for (const auto& c : cases) {
    TextRequest request = Request("A", 0, 0, 288);
    request.angle = c.angle;
    // Cleared each round so the size check sees only this call's selection.
    glyphs.selections.clear();
    ASSERT_TRUE(RenderTextStrokes(set, request, glyphs, prompt));
    ASSERT_EQ(glyphs.selections.size(), 1u);
    EXPECT_EQ(glyphs.selections[0].escapement, c.escapement) << c.angle;
    EXPECT_EQ(glyphs.selections[0].face, "宋体");
    EXPECT_EQ(glyphs.selections[0].height, 288);
  }
}

TEST_F(TextStrokesTest, PlotFileLabelsExtendTheBoxAsItStands) {
  glyphs.glyphs[U'A'] = {{{P(0, 0), {{kCurveLine, {P(10, 30)}}}}}, 20, 0};
  Extents box{-50, -60, 50, 60};
  SegmentList segments;
  ASSERT_TRUE(RenderTextStrokes(segments, box, Request("A", 100, 20), TextBoxStart::kAsItStands,
                                glyphs, prompt));
  // The stored box is kept and only grown: the stroke end (110,30) pushes maxX to 110, and 30
  // stays inside maxY 60.
  EXPECT_EQ(box.minX, -50);
  EXPECT_EQ(box.minY, -60);
  EXPECT_EQ(box.maxX, 110);
  EXPECT_EQ(box.maxY, 60);
}

TEST_F(TextStrokesTest, MissingFontIsReportedOncePerGlyphSource) {
  glyphs.faceMissing = true;
  set.box = {1, 2, 3, 4};
  for (int line = 0; line < 3; ++line) {
    // Every call fails, yet the prompt gets the source's LastError text only once.
    EXPECT_FALSE(RenderTextStrokes(set, Request("ABC"), glyphs, prompt));
  }
  EXPECT_EQ(prompt.messages, std::vector<std::string>{glyphs.error});
  EXPECT_TRUE(set.segments.empty());
  EXPECT_EQ(set.box.maxY, 4);

  FakeGlyphSource another;
  another.faceMissing = true;
  // A second source with the same fault is reported again, with the same prompt and set, so the
  // once-only rule holds per glyph source.
  EXPECT_FALSE(RenderTextStrokes(set, Request("A"), another, prompt));
  EXPECT_EQ(prompt.messages.size(), 2u);
}

TEST(PlaceLabelBlock, NormalisesMirrorsAndMoves) {
  const struct {
    const char* name;
    Extents storedBox;
    float dx, dy;
    PlotSegment expectedFirst;
    Extents expectedBox;
  } cases[] = {
      {"box as the strokes",
       {100, 50, 600, 250},
       0,
       0,
       {13500, 144, 13000, 344},
       {13000, 144, 13500, 344}},
      {"moved", {100, 50, 600, 250}, -13000, 1000, {500, 1144, 0, 1344}, {13000, 144, 13500, 344}},
      {"stored box wider than the strokes",
       {0, 0, 1000, 1000},
       0,
       0,
       {13900, 194, 13400, 394},
       {13000, 144, 14000, 1144}},
  };
  for (const auto& c : cases) {
    TextStrokeSet set;
    set.box = c.storedBox;
    set.segments = {{100, 50, 600, 250}, {300, 100, 350, 120}};
    // In the first case x becomes 13000 + box.maxX - x + dx, so 100 gives 13500, and y becomes y -
    // box.minY + 144 + dy, so 50 gives 144. The third case shows the stored box, not the strokes,
    // sets these offsets. dx and dy move the strokes but leave the resulting box as it is.
    EXPECT_EQ(PlaceLabelBlock(set, c.dx, c.dy), 32) << c.name;
    EXPECT_EQ(set.segments[0], c.expectedFirst) << c.name;
    EXPECT_EQ(set.box.minX, c.expectedBox.minX) << c.name;
    EXPECT_EQ(set.box.minY, c.expectedBox.minY) << c.name;
    EXPECT_EQ(set.box.maxX, c.expectedBox.maxX) << c.name;
    EXPECT_EQ(set.box.maxY, c.expectedBox.maxY) << c.name;
  }
}

// The real font end to end: a label line turned half round as the label blocks draw it.
TEST(RenderTextStrokesWithSystemFont, DrawsTurnedLabelLeftOfThePen) {
  auto glyphs = CreateSystemGlyphSource();
  test::RecordingPrompt prompt;
  TextStrokeSet set;
  TextRequest request = Request("打印完成:A", 0, 0, 288);
  request.angle = 180.0f;
  ASSERT_TRUE(RenderTextStrokes(set, request, *glyphs, prompt)) << glyphs->LastError();
  EXPECT_TRUE(prompt.messages.empty());
  ASSERT_FALSE(set.segments.empty());
  // Turned half round, the text runs to the left of the pen and hangs from the base
  // line 288 below the pen, upside down.
  EXPECT_EQ(set.box.maxX, 0);
  // The label must reach more than 720 units left of the pen, and its lowest point must lie
  // between 288 and 576 below it.
  EXPECT_LT(set.box.minX, -5 * 288 / 2);
  EXPECT_LE(set.box.maxY, 0);
  EXPECT_GT(set.box.minY, -2 * 288);
  EXPECT_LT(set.box.minY, -288);
}

TEST(RenderLabelLines, EachLineOneAndAHalfHeightsBelowTheLast) {
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  TextStrokeSet set;
  ASSERT_TRUE(RenderLabelLines(set, {"A", "B", "C"}, glyphs, prompt));
  // The shared support fake records each selection: every line is 288 high and turned 1800 tenths.
  EXPECT_EQ(glyphs.heights, (std::vector<int32_t>{288, 288, 288}));
  EXPECT_EQ(glyphs.escapements, (std::vector<int32_t>{1800, 1800, 1800}));
  ASSERT_EQ(set.segments.size(), 9u);
  // Each glyph starts at the pen, one cell height below the line's top.
  EXPECT_EQ(set.segments[0].y1, 0 - 288);
  EXPECT_EQ(set.segments[3].y1, 432 - 288);
  EXPECT_EQ(set.segments[6].y1, 864 - 288);
}

}  // namespace
}  // namespace jetdesk
