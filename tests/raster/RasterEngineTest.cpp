/*
 * Exercises the raster engine, which turns strokes into nozzle-row bitmaps and packs them into
 * firing frames. The fixture loads a default configuration, sets one cartridge with one pixel per
 * plot unit, and fills in a small geometry. Prepare then plans the job and sizes the row, frame
 * and spare buffers, and every drawing or building call needs that step first. The tests cover
 * pixel runs, strokes, band rasterising, the frame header, and packing passes of firing words into
 * 16-bit frame words. They also cover whole frames built from band lists with their poll and pass
 * hooks, the leader with cleaning bars and label text, and dot counts per cartridge.
 */
#include "raster/RasterEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "raster/DotCount.h"
#include "raster/NozzleMapping.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// Nozzle rows of one HP45 cartridge.
constexpr int32_t kRows = 150;
// The plot units covered by one band, so band b starts at y = 500 × b.
constexpr int32_t kBandHeight = 500;

// The set pixels of a row bitmap of `bytes` bytes.
std::set<int32_t> RowPixels(const uint8_t* row, int32_t bytes) {
  // Pixel p is bit p % 8 of byte p / 8, least significant bit first, so 0x1C holds pixels 2, 3 and
  // 4.
  std::set<int32_t> pixels;
  for (int32_t p = 0; p < 8 * bytes; ++p) {
    if (row[p / 8] & (1 << (p % 8))) pixels.insert(p);
  }
  return pixels;
}

// One cartridge, one step and one row per plot unit, lines one dot wide: drawings in
// the tests read directly as pixels.
class RasterTest : public ::testing::Test {
 protected:
  RasterTest() {
    // Loading a missing file succeeds with defaults, so the fixture needs no configuration on
    // disk.
    EXPECT_TRUE(config.Load(dir.path() / "missing.ini"));
    config.JetPrintHead = 1;
    config.dotsPerUnit = 1.0f;
    config.rowsPerUnit = 1.0f;
    // Line width 1 and gap 0 keep strokes one pixel wide and unbroken.
    config.ELineWidth = 1;
    config.XJUMP = 0;
    geometry.widthSteps = 100;
    geometry.lengthSteps = 100;
    geometry.bandHeight = kBandHeight;
    geometry.bandCount = 8;
    geometry.bandsPerFrame = 4;
  }

  // Plans the job for the configuration as it stands and sets up the buffers.
  void Prepare() {
    // The plan is made from the configuration at each call, so tests change config before calling
    // Prepare. PrepareRaster keeps the addresses of geometry and plan, so both must outlive the
    // engine's use of them.
    plan = PlanJob(config);
    ASSERT_TRUE(PrepareRaster(engine, geometry, plan, config));
  }

  // The set pixels of one row.
  std::set<int32_t> Pixels(int32_t row) { return RowPixels(engine.Row(row), geometry.bytesPerRow); }

  // Every set pixel as (row, column).
  std::set<std::pair<int32_t, int32_t>> AllPixels() {
    std::set<std::pair<int32_t, int32_t>> all;
    for (int32_t r = 0; r < engine.rowCount; ++r) {
      for (int32_t p : Pixels(r)) all.insert({r, p});
    }
    return all;
  }

  FrameInputs Inputs() {
    // The status poll and pass callbacks are left empty here; FrameTest fills them in to log
    // passes.
    return FrameInputs{config, bands, glyphs, prompt, jobPath, printTime, {}, {}};
  }

  test::TempDir dir;
  PrintConfig config;
  JobGeometry geometry;
  JobPlan plan;
  RasterEngine engine;
  BandLists bands;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  // A Windows path, so the leader label must find the file name after the last separator.
  std::string jobPath = "C:\\plots\\job.plt";
  std::tm printTime{};
};

// --- Buffers ----------------------------------------------------------------------

TEST_F(RasterTest, PrepareComputesTheRowGeometry) {
  // Two cartridges give 300 nozzle rows. Only open columns 0 and 2 count, so the largest fitted
  // offset is 30, not 99.
  config.JetPrintHead = 2;
  config.STARTOFFSETYL = -16;
  config.STARTOFFSETYR = 8;
  config.ELineWidth = 2;
  config.JetPrintHeadOpenStatus = {1, 0, 1, 0, 0, 0, 0, 0};
  config.JetPrintHeadValueX = {5, 99, 30, 0, 0, 0, 0, 0};  // 99 is not fitted
  config.startOffsetDots = 200;
  config.stepBaseAll = 2192;
  Prepare();
  EXPECT_EQ(geometry.bytesPerRow, 16);  // (16 + 8 + 2 + 100 + 7) / 8 = 16.625
  // Columns are the row's pixels plus the largest offset of a fitted column: 128 + 30 = 158, the
  // same amount that extentSteps adds to the margin.
  EXPECT_EQ(geometry.columns, 8 * 16 + 30);
  EXPECT_EQ(geometry.leftMarginSteps, 200);
  EXPECT_EQ(geometry.extentSteps, 200 + 158);
  EXPECT_EQ(geometry.firingSlots, 154);
  EXPECT_EQ(geometry.columnsPlusMargin, 258);
  // Firing words are slots × columnsPlusMargin, and the frame and spare buffers have that size.
  EXPECT_EQ(geometry.firingWords, 154 * 258);
  EXPECT_EQ(geometry.stepB, 2192);
  EXPECT_EQ(engine.geometry, &geometry);
  EXPECT_EQ(engine.rowCount, 300);
  EXPECT_EQ(engine.plan, &plan);
  EXPECT_EQ(engine.rows.size(), 300u * 16u);
  for (const auto* buffer : {&engine.frame, &engine.spare}) {
    EXPECT_EQ(buffer->size(), 154u * 258u);
  }
  // Frames are mapped straight into the frame; the firing buffer waits for a first use.
  EXPECT_TRUE(engine.firing.empty());
}

TEST_F(RasterTest, NoFittedColumnMeansNoExtraColumns) {
  // Offsets below zero add no columns, and neither do columns that are not open, so in both cases
  // columns equal the row's pixels.
  config.JetPrintHeadValueX = {-40, -40, -40, -40, -40, -40, -40, -40};
  config.JetPrintHeadOpenStatus = {1, 1, 1, 1, 1, 1, 1, 1};
  Prepare();
  EXPECT_EQ(geometry.columns, 8 * geometry.bytesPerRow);
  config.JetPrintHeadOpenStatus = {};
  config.JetPrintHeadValueX = {500, 500, 500, 500, 500, 500, 500, 500};
  Prepare();
  EXPECT_EQ(geometry.columns, 8 * geometry.bytesPerRow);
}

TEST_F(RasterTest, AbsurdSizesAreRefused) {
  struct Case {
    const char* name;
    void (*spoil)(PrintConfig&, JobGeometry&);
  };
  // Each case spoils either a copy of the config or a fresh geometry in one way: a value past 32
  // bits, zero slots or nozzles, or a width at the int32 minimum.
  const Case cases[] = {
      {"huge end correction", [](PrintConfig& c, JobGeometry&) { c.STARTOFFSETYL = 1e30f; }},
      {"end correction past 32 bits",
       [](PrintConfig& c, JobGeometry&) { c.STARTOFFSETYR = -3e9f; }},
      {"offset past 32 bits",
       [](PrintConfig& c, JobGeometry&) {
         c.JetPrintHeadOpenStatus[0] = 1;
         c.JetPrintHeadValueX[0] = std::numeric_limits<int32_t>::max();
       }},
      {"margin past 32 bits",
       [](PrintConfig& c, JobGeometry&) {
         c.startOffsetDots = std::numeric_limits<int32_t>::max();
       }},
      {"no firing slots", [](PrintConfig& c, JobGeometry&) { c.firingSlots = 0; }},
      {"no nozzles", [](PrintConfig& c, JobGeometry&) { c.nozzlesPerCartridge = 0; }},
      {"negative width",
       [](PrintConfig&, JobGeometry& g) { g.widthSteps = std::numeric_limits<int32_t>::min(); }},
  };
  for (const Case& c : cases) {
    PrintConfig spoiled = config;
    JobGeometry spoiledGeometry;
    spoiledGeometry.widthSteps = geometry.widthSteps;
    c.spoil(spoiled, spoiledGeometry);
    // A refusal must leave no buffers behind, so later calls see an engine with nothing to work
    // on.
    EXPECT_FALSE(PrepareRaster(engine, spoiledGeometry, plan, spoiled)) << c.name;
    EXPECT_FALSE(engine.HasBuffers()) << c.name;
  }
}

TEST_F(RasterTest, WithoutBuffersNothingIsDrawnOrBuilt) {
  Prepare();
  // After release the engine forgets its geometry. Later calls must neither write anything nor
  // fail hard.
  ReleaseRaster(engine);
  EXPECT_FALSE(engine.HasBuffers());
  EXPECT_EQ(engine.geometry, nullptr);
  // RasteriseBand reports false, while DrawPixelRun and DrawLine return nothing and simply must
  // not draw.
  EXPECT_FALSE(RasteriseBand(engine, {{1, 1, 50, 1}}, 0, config));
  jetdesk::DrawPixelRun(engine, 0, 0, 10, 0);
  DrawLine(engine, 0, 0, 10, 10, config);
  // Geometry alone is not enough: RasteriseBand, BuildFrame and RenderLeader also require the
  // buffers.
  engine.geometry = &geometry;  // bound but without buffers
  EXPECT_FALSE(RasteriseBand(engine, {}, 0, config));
  EXPECT_FALSE(BuildFrame(engine, 0, false, Inputs()));
  EXPECT_FALSE(BuildFrame(engine, 0, true, Inputs()));
  EXPECT_FALSE(RenderLeader(engine, Inputs()));
}

// --- Runs -------------------------------------------------------------------------

struct RunCase {
  const char* name;
  int32_t start;
  int32_t length;
  // The number of pixels drawn before one is left out, so 2 leaves out every third pixel.
  int32_t gap;
  std::vector<uint8_t> bytes;  // the row from byte 0; the rest stays blank
};

class RunTest : public RasterTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunTest, SetsTheBitsOfOneRow) {
  Prepare();
  const RunCase& c = GetParam();
  // The run is drawn on row 3. Every other row must stay empty, so a run never spills into the
  // next row.
  jetdesk::DrawPixelRun(engine, c.start, 3, c.length, c.gap);
  // The case lists only the row's leading bytes; the rest are expected blank.
  std::vector<uint8_t> expected(static_cast<size_t>(geometry.bytesPerRow), 0);
  std::copy(c.bytes.begin(), c.bytes.end(), expected.begin());
  const uint8_t* row = engine.Row(3);
  // The whole row is compared byte for byte, blank tail included.
  EXPECT_EQ(std::vector<uint8_t>(row, row + geometry.bytesPerRow), expected);
  for (int32_t r = 0; r < engine.rowCount; ++r) {
    if (r != 3) {
      EXPECT_TRUE(Pixels(r).empty()) << "row " << r;
    }
  }
}

// Rows of the fixture are 13 bytes (104 pixels) long.
INSTANTIATE_TEST_SUITE_P(
    Runs, RunTest,
    ::testing::Values(
        RunCase{"HeadWholeBytesAndTail", 5, 20, 0, {0xE0, 0xFF, 0xFF, 0x01}},
        RunCase{"InsideOneByte", 2, 3, 0, {0x1C}},
        RunCase{"EndingOnAByteBoundary", 8, 16, 0, {0x00, 0xFF, 0xFF, 0x00}},
        RunCase{"GapLeavesOutEveryThirdPixel", 1, 6, 2, {0x36}},
        RunCase{"GapCountsWholeBytesInTheMiddle", 0, 40, 2, {0xFF, 0xFF, 0x00, 0xFF, 0xFF}},
        RunCase{"GapCountStartsAgainInEachPart", 6, 28, 2, {0xC0, 0xFF, 0xFF, 0x00, 0x03}},
        RunCase{"CutAtTheRowEnd", 100, 50, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0}},
        RunCase{"NegativeStartKeepsThePixelsFromColumnZero", -5, 10, 0, {0x1F}},
        RunCase{"NegativeStartAcrossBytes", -3, 20, 0, {0xFF, 0xFF, 0x01}},
        RunCase{"WhollyLeftOfColumnZero", -20, 10, 0, {}}, RunCase{"EmptyRun", 4, 0, 0, {}},
        RunCase{"NegativeLength", 4, -3, 0, {}},
        RunCase{"LongestRunFillsTheRow", 0, std::numeric_limits<int32_t>::max(), 0,
                std::vector<uint8_t>(13, 0xFF)}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(RasterTest, RowsOutsideTheBandAreDrawnOnItsEdgeRows) {
  Prepare();
  jetdesk::DrawPixelRun(engine, 0, kRows, 2, 0);
  // Row 100000 also lands on the last row, and row −7 on row 0, so rows out of range are clamped
  // rather than dropped.
  jetdesk::DrawPixelRun(engine, 4, 100000, 1, 0);
  jetdesk::DrawPixelRun(engine, 8, -7, 1, 0);
  EXPECT_EQ(AllPixels(), (std::set<std::pair<int32_t, int32_t>>{
                             {0, 8}, {kRows - 1, 0}, {kRows - 1, 1}, {kRows - 1, 4}}));
}

// --- Strokes ----------------------------------------------------------------------

using PixelSet = std::set<std::pair<int32_t, int32_t>>;  // (row, column)

struct StrokeCase {
  const char* name;
  PlotSegment stroke;
  // Line width in pixels, copied to ELineWidth.
  int32_t width;
  // Gap copied to XJUMP, with the same meaning as in the runs.
  int32_t gap;
  PixelSet pixels;
};

class DrawLineTest : public RasterTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(DrawLineTest, DrawsThePixelsOfOneStroke) {
  const StrokeCase& c = GetParam();
  // Width and gap are set before Prepare, so the plan and DrawLine both read them.
  config.ELineWidth = c.width;
  config.XJUMP = c.gap;
  Prepare();
  DrawLine(engine, c.stroke.x1, c.stroke.y1, c.stroke.x2, c.stroke.y2, config);
  // Every set pixel of every row is compared, so a stray pixel anywhere fails the case.
  EXPECT_EQ(AllPixels(), c.pixels);
}

// Both from and to are included.
PixelSet RowSpan(int32_t row, int32_t from, int32_t to) {
  PixelSet pixels;
  for (int32_t p = from; p <= to; ++p) pixels.insert({row, p});
  return pixels;
}

// The union of the parts; a pixel that appears in two parts counts once.
PixelSet Join(std::initializer_list<PixelSet> parts) {
  PixelSet all;
  for (const PixelSet& part : parts) all.insert(part.begin(), part.end());
  return all;
}

// Ends that are NaN or infinite make DrawLine draw nothing at all.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Horizontal length: 20 − 10 + 1 = 11, plus width 1, gives 12 pixels, so row 5 runs 9 … 20. With
// gap 2 and ends 1 … 4 the run is 5 pixels from column 0 with every third left out: 0, 1, 3, 4. A
// stroke starting left of column 1 takes no step left, so −5 … 3 keeps 0 … 3. A stroke reaching
// 1e30 is cut at the row's 104th pixel.
INSTANTIATE_TEST_SUITE_P(
    Strokes, DrawLineTest,
    ::testing::Values(
        // Rows y1 … y2 − 1: the lower end row is not drawn.
        StrokeCase{"Vertical", {7, 2, 7, 6}, 1, 0, {{2, 7}, {3, 7}, {4, 7}, {5, 7}}},
        StrokeCase{"VerticalTwoWide", {7, 6, 7.5f, 4}, 2, 0, {{4, 7}, {4, 8}, {5, 7}, {5, 8}}},
        StrokeCase{"VerticalIgnoresTheGap", {7, 2, 7, 5}, 1, 2, {{2, 7}, {3, 7}, {4, 7}}},
        StrokeCase{"VerticalPastTheLastRowEndsOnIt",
                   {9, 147, 9, 400},
                   1,
                   0,
                   {{147, 9}, {148, 9}, {149, 9}}},
        // Length trunc(20 − 10 + 1) + w, thickened one row down, shifted one step right;
        // the first row starts a step left of the stroke.
        StrokeCase{
            "Horizontal", {10, 5, 20, 5}, 1, 0, Join({RowSpan(5, 9, 20), RowSpan(6, 10, 21)})},
        StrokeCase{"HorizontalRightToLeftIsAsLong",
                   {20.5f, 5, 10, 5},
                   1,
                   0,
                   Join({RowSpan(5, 9, 20), RowSpan(6, 10, 21)})},
        StrokeCase{"HorizontalFromColumnZeroIsNotShiftedLeft",
                   {0.5f, 5, 3, 5},
                   1,
                   0,
                   Join({RowSpan(5, 0, 3), RowSpan(6, 1, 4)})},
        StrokeCase{"HorizontalWithGapLeavesOutEveryThirdPixel",
                   {1, 5, 4, 5},
                   1,
                   2,
                   {{5, 0}, {5, 1}, {5, 3}, {5, 4}, {6, 1}, {6, 2}, {6, 4}, {6, 5}}},
        StrokeCase{"Flat",
                   {0, 0, 10, 5},
                   1,
                   0,
                   {{0, 0},
                    {0, 1},
                    {1, 2},
                    {1, 3},
                    {2, 4},
                    {2, 5},
                    {3, 6},
                    {3, 7},
                    {4, 8},
                    {4, 9},
                    {5, 10}}},
        StrokeCase{"FlatTwoWide",
                   {0, 0, 2, 1},
                   2,
                   0,
                   {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 2}, {2, 3}}},
        StrokeCase{"Steep",
                   {5, 10, 0, 0},
                   1,
                   0,
                   {{0, 0},
                    {1, 0},
                    {2, 1},
                    {3, 1},
                    {4, 2},
                    {5, 2},
                    {6, 3},
                    {7, 3},
                    {8, 4},
                    {9, 4},
                    {10, 5}}},
        StrokeCase{"LeftOfColumnZeroIsCut",
                   {-5, 1, 2, 1},
                   1,
                   0,
                   Join({RowSpan(1, 0, 3), RowSpan(2, 0, 4)})},
        StrokeCase{"UndefinedEnd", {kNaN, 1, 5, 9}, 1, 0, {}},
        StrokeCase{"InfiniteEnd", {0, 0, 5, kInf}, 1, 0, {}},
        StrokeCase{"FarRightOfTheRow", {1e30f, 0, 1e30f, 200}, 1, 0, {}},
        StrokeCase{"FlatReachingFarRight", {0, 0, 1e30f, 1}, 1, 0, RowSpan(0, 0, 103)}),
    [](const auto& testCase) { return testCase.param.name; });

// --- Bands ------------------------------------------------------------------------

TEST_F(RasterTest, BandStrokesAreDrawnFromTheBandsTop) {
  Prepare();
  // Band 2 starts at y 1000, so y 1010 is row 10. The stroke from 998 covers rows −2 … 1 and keeps
  // rows 0 and 1.
  const SegmentList band2 = {
      {5, 1010, 5, 1013},  // inside band 2: rows 10 … 12
      {9, 998, 9, 1002},   // reaches above the band: rows 0 … 1
  };
  ASSERT_TRUE(RasteriseBand(engine, band2, 2, config));
  EXPECT_EQ(AllPixels(), (PixelSet{{10, 5}, {11, 5}, {12, 5}, {0, 9}, {1, 9}}));
}

TEST_F(RasterTest, RasterisingClearsTheRowsAndBandsPastTheJobStayBlank) {
  Prepare();
  const SegmentList strokes = {{0, 0, 50, 0}, {3, 0, 3, 100}};
  // Band 0 draws pixels, and the empty band 1 drawn next must wipe them.
  ASSERT_TRUE(RasteriseBand(engine, strokes, 0, config));
  ASSERT_FALSE(AllPixels().empty());
  ASSERT_TRUE(RasteriseBand(engine, {}, 1, config));
  EXPECT_TRUE(AllPixels().empty());
  // Bands at or past bandCount, or below zero, return true but draw nothing even when strokes are
  // passed.
  for (int32_t band : {geometry.bandCount, geometry.bandCount + 5, -1}) {
    // The rows are refilled before each case, so a blank result proves the band cleared them.
    ASSERT_TRUE(RasteriseBand(engine, strokes, 0, config));
    EXPECT_TRUE(RasteriseBand(engine, strokes, band, config)) << band;
    EXPECT_TRUE(AllPixels().empty()) << band;
  }
}

// --- Frames -----------------------------------------------------------------------

// "jetdeskint" two bytes to a word, low half first, then the sync pattern.
const std::vector<uint16_t> kHeader = {0x656A, 0x6474, 0x7365, 0x696B, 0x746E,
                                       0xAAAA, 0x5555, 0xAAAA, 0x5555};

TEST_F(RasterTest, FrameHeaderWords) {
  // The nine header words overwrite the start of the buffer; word 9 onward is left for packed
  // data.
  std::vector<uint16_t> frame(12, 0x1234);
  WriteFrameHeader(frame);
  EXPECT_EQ(std::vector<uint16_t>(frame.begin(), frame.begin() + 9), kHeader);
  EXPECT_EQ(frame[9], 0x1234);
  // A buffer shorter than nine words is left entirely alone.
  std::vector<uint16_t> tooShort(8, 7);
  WriteFrameHeader(tooShort);
  EXPECT_EQ(tooShort, std::vector<uint16_t>(8, 7));
}

struct PackCase {
  const char* name;
  uint8_t cartridges;
  // Copied into plan.cartridgeMode; it chooses which holder slots' bits are packed.
  uint8_t mode;
  std::vector<uint16_t> firing;  // firing word 0 of each pass
  std::vector<uint16_t> frame;   // frame word 9 after each pass
};

class PackPassTest : public RasterTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(PackPassTest, PacksFiringWordsIntoTheFrame) {
  const PackCase& c = GetParam();
  config.JetPrintHead = c.cartridges;
  Prepare();
  // Set after Prepare, so it overrides the mode that PlanJob chose.
  plan.cartridgeMode = c.mode;
  // The firing buffer is empty after Prepare, so it is sized to the frame by hand.
  engine.firing.assign(engine.frame.size(), 0);
  std::fill(engine.frame.begin(), engine.frame.end(), uint16_t{0xFFFF});  // pass 0 assigns
  // Firing word 0 packs into frame word 9, the first word after the header. Pass 0 overwrites the
  // 0xFFFF fill, and later passes add bits to what is there.
  for (size_t p = 0; p < c.firing.size(); ++p) {
    engine.firing[0] = c.firing[p];
    PackPass(engine, static_cast<int>(p));
    EXPECT_EQ(engine.frame[9], c.frame[p]) << "after pass " << p;
  }
  EXPECT_EQ(engine.frame[8], 0xFFFF);  // header words are not touched
}

// In the first case, pass 1 adds 0x22 two bits higher (0x88), and passes 2 and 3 repeat that in
// the high byte. With three cartridges, pass 0 takes the firing word's low byte and pass 1 places
// its low byte in the high byte. With four cartridges, passes 2 and 3 change nothing.
INSTANTIATE_TEST_SUITE_P(
    Packing, PackPassTest,
    ::testing::Values(
        // One cartridge in holder slot 1: bits 1 (column A) and 5 (column B).
        PackCase{"ModeOneSlotOne", 1, 1, {0x22, 0x22, 0x22, 0x22}, {0x22, 0xAA, 0x22AA, 0xAAAA}},
        PackCase{"ModeOneOnePassEach", 1, 1, {0x22, 0x00, 0x00, 0x22}, {0x22, 0x22, 0x22, 0x8822}},
        PackCase{"ModeOneIgnoresOtherSlots", 2, 1, {0xCC, 0x0F}, {0x00, 0x0C}},
        PackCase{
            "ModeTwoSlotsOneAndTwo", 2, 2, {0x66, 0x66, 0x66, 0x66}, {0x33, 0xFF, 0x33FF, 0xFFFF}},
        PackCase{"ModeThreeSlotsTwoAndThree",
                 1,
                 3,
                 {0x88, 0x44, 0x80, 0x08},
                 {0x22, 0x66, 0x2066, 0x2866}},
        PackCase{"ModeZeroSelectsNothing", 1, 0, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}},
        PackCase{"UnknownModeSelectsNothing", 1, 7, {0xFF, 0xFF}, {0, 0}},
        PackCase{"ThreeCartridgesLowThenHighByte", 3, 0, {0x12A5, 0x345A}, {0x00A5, 0x5AA5}},
        PackCase{"FourCartridgesLaterPassesDoNotFit",
                 4,
                 0,
                 {0x0081, 0x0018, 0x00FF, 0x00FF},
                 {0x0081, 0x1881, 0x1881, 0x1881}}),
    [](const auto& testCase) { return testCase.param.name; });

// Frames are mapped straight into the frame words; that must give exactly what mapping
// into the firing buffer and packing it would, for every cartridge count, both pass
// directions, column offsets and the end ramps.
TEST_F(RasterTest, MappingStraightIntoTheFrameEqualsMappingThenPacking) {
  // Every column is fitted with varied offsets and rows, and both sides get end corrections, so
  // column shifts and end ramps all come into play.
  for (uint8_t cartridges = 1; cartridges <= 4; ++cartridges) {
    SCOPED_TRACE(static_cast<int>(cartridges));
    config.JetPrintHead = cartridges;
    for (int i = 0; i < kNozzleColumns; ++i) {
      config.JetPrintHeadOpenStatus[static_cast<size_t>(i)] = 1;
      config.JetPrintHeadValueX[static_cast<size_t>(i)] = 7 * i + (i % 2) * 29;
      config.JetPrintHeadValueY[static_cast<size_t>(i)] = i % 3;
    }
    config.STARTOFFSETXR = 20, config.STARTOFFSETYR = 3;
    config.STARTOFFSETXL = 15, config.STARTOFFSETYL = -2;
    Prepare();
    // A fixed linear congruential sequence gives about one byte in seven a nonzero value,
    // identically on every run.
    uint32_t seed = 12345u + cartridges;
    for (uint8_t& byte : engine.rows) {
      seed = seed * 1103515245u + 12345u;
      byte = (seed >> 16) % 7 == 0 ? static_cast<uint8_t>(seed >> 8) : 0;
    }
    // One or two cartridges print four passes per frame; three or four print only two.
    const int passes = cartridges < 3 ? 4 : 2;
    engine.firing.assign(engine.frame.size(), 0);
    for (int p = 0; p < passes; ++p) {
      // The reference path maps each pass into the firing buffer, with odd passes reversed, and
      // then packs it.
      MapToFiring(engine, config, prompt, p % 2 == 1);
      PackPass(engine, p);
    }
    const std::vector<uint16_t> packed(engine.frame.begin() + 9, engine.frame.end());
    // The frame is cleared so the direct path builds from zero; words 0 … 8 are left out of both
    // comparisons.
    std::fill(engine.frame.begin(), engine.frame.end(), uint16_t{0});
    for (int p = 0; p < passes; ++p) {
      MapPassIntoFrame(engine, p, config, prompt);
    }
    const std::vector<uint16_t> direct(engine.frame.begin() + 9, engine.frame.end());
    // Requiring more than 100 nonzero words means two blank frames cannot pass the equality
    // trivially.
    EXPECT_GT(std::count_if(packed.begin(), packed.end(), [](uint16_t w) { return w != 0; }), 100);
    EXPECT_TRUE(direct == packed);
  }
}

TEST_F(RasterTest, FrameWordJCarriesFiringWordJMinusNine) {
  config.JetPrintHead = 4;
  Prepare();
  engine.firing.assign(engine.frame.size(), 0);
  const size_t words = engine.firing.size();
  // Each firing word holds the low byte of its own index, so any offset other than nine shows up
  // at once.
  for (size_t j = 0; j < words; ++j) engine.firing[j] = static_cast<uint16_t>(j & 0xFF);
  PackPass(engine, 0);
  // PackPass leaves the first nine frame words alone, so the check starts at 9.
  for (size_t j = 9; j < words; ++j) {
    ASSERT_EQ(engine.frame[j], (j - 9) & 0xFF) << j;
  }
}

// Collects what the hooks of frame building see.
struct PassLog {
  std::vector<int32_t> bands;           // band of each pass
  std::vector<std::set<int32_t>> row0;  // pixels of nozzle row 0 in each pass
  int polls = 0;                        // status polls
};

class FrameTest : public RasterTest {
 protected:
  FrameTest() {
    // One cartridge in holder slot 0 with both columns at offset 0.
    config.JetPrintHeadOpenStatus = {1, 1, 0, 0, 0, 0, 0, 0};
    // Band lists for all eight bands must exist before BuildFrame reads them.
    EXPECT_TRUE(CreateBandLists(bands, geometry.bandCount));
  }

  FrameInputs LoggedInputs() {
    FrameInputs inputs = Inputs();
    // statusPoll counts its calls, and onPassRasterised records the band and row 0's pixels right
    // after each pass is drawn.
    inputs.statusPoll = [this] { ++log.polls; };
    inputs.onPassRasterised = [this](int32_t band, const RasterEngine& e) {
      log.bands.push_back(band);
      // rows.data() is the start of row 0, since rows are stored one after another.
      log.row0.push_back(RowPixels(e.rows.data(), e.geometry->bytesPerRow));
    };
    return inputs;
  }

  PassLog log;
};

TEST_F(FrameTest, GeometryWithoutWorkBuildsNoFrame) {
  Prepare();
  struct Case {
    const char* name;
    int32_t widthSteps;
    int32_t lengthSteps;
    int32_t firstBand;
  };
  for (const Case& c : {Case{"no width", 0, 100, 0}, Case{"no length", 100, 0, 0},
                        Case{"past the job", 100, 100, 8}, Case{"before the job", 100, 100, -4}}) {
    // Each case must refuse before any pass is drawn, with the leader and without it.
    geometry.widthSteps = c.widthSteps;
    geometry.lengthSteps = c.lengthSteps;
    for (bool leader : {false, true}) {
      EXPECT_FALSE(BuildFrame(engine, c.firstBand, leader, LoggedInputs())) << c.name;
    }
  }
  // The pass hook never ran in any case.
  EXPECT_TRUE(log.bands.empty());
}

TEST_F(FrameTest, FourPassesOfConsecutiveBands) {
  Prepare();
  bands[4].Add({10, 0, 10, 1});  // one dot at the band's top: nozzle 0 at step 10
  bands[6].Add({20, 0, 20, 1});
  ASSERT_TRUE(BuildFrame(engine, 4, false, LoggedInputs()));
  // A frame starting at band 4 draws bands 4 … 7, one per pass, and polls status twice per pass.
  EXPECT_EQ(log.bands, (std::vector<int32_t>{4, 5, 6, 7}));
  EXPECT_EQ(log.row0, (std::vector<std::set<int32_t>>{{10}, {}, {20}, {}}));
  EXPECT_EQ(log.polls, 8);
  // BuildFrame writes the header itself.
  EXPECT_EQ(std::vector<uint16_t>(engine.frame.begin(), engine.frame.begin() + 9), kHeader);
  // Nozzle 0 of column A fires in slot 0 of its step column: firing word 10 × 154,
  // bit 0 in pass 0; column B's firing slot for nozzle 0 is 56, bit 4.
  EXPECT_EQ(engine.frame[9 + 10 * 154], 0x0001);
  EXPECT_EQ(engine.frame[9 + 56 + 10 * 154], 0x0010);
  EXPECT_EQ(engine.frame[9 + 20 * 154], 0x0100);  // pass 2
  // Only four words are set: pass 0 fires nozzle 0 in both columns at step 10, and pass 2 does the
  // same at step 20.
  size_t set = 0;
  for (size_t j = 9; j < engine.frame.size(); ++j) set += engine.frame[j] != 0;
  EXPECT_EQ(set, 4u);
}

TEST_F(FrameTest, ThreeOrFourCartridgesPrintTwoPasses) {
  config.JetPrintHead = 4;
  config.JetPrintHeadOpenStatus = {1, 1, 1, 1, 1, 1, 1, 1};
  Prepare();
  // With four cartridges, a frame starting at band 6 holds only bands 6 and 7.
  ASSERT_TRUE(BuildFrame(engine, 6, false, LoggedInputs()));
  EXPECT_EQ(log.bands, (std::vector<int32_t>{6, 7}));
  EXPECT_EQ(log.polls, 4);
}

TEST_F(FrameTest, PassesBeyondTheListsAreBlank) {
  // bandCount is 12 but only 8 lists exist; bands 8 … 11 have no list and are drawn blank, yet the
  // frame is still built.
  geometry.bandCount = 12;  // more bands than lists
  Prepare();
  ASSERT_TRUE(BuildFrame(engine, 8, false, LoggedInputs()));
  EXPECT_EQ(log.bands, (std::vector<int32_t>{8, 9, 10, 11}));
  // The passes ran, but no firing bit reached the frame.
  for (size_t j = 9; j < engine.frame.size(); ++j) ASSERT_EQ(engine.frame[j], 0) << j;
}

// --- Leader -----------------------------------------------------------------------

class LeaderTest : public FrameTest {
 protected:
  // Four units per step and 0.3 rows per unit, so a 500-unit band is 150 rows.
  LeaderTest() {
    config.dotsPerUnit = 0.25f;
    config.rowsPerUnit = 0.3f;  // 150 rows per 500 units
    config.ELineWidth = 2;
    config.BELTWIDTH = 3;  // bars 12 units wide
    // 2800 steps is wide enough for all twelve bars, the last of which ends at step 2718.
    geometry.widthSteps = 2800;
    // The print time fills the time line of the label.
    printTime.tm_year = 2024 - 1900;
    printTime.tm_mon = 2;
    printTime.tm_mday = 5;
    printTime.tm_hour = 7;
    printTime.tm_min = 8;
    printTime.tm_sec = 9;
  }

  // Bar k covers units 300 + 960k … 311 + 960k: steps 75 + 240k … 77 + 240k, widened by
  // the line width.
  static std::set<int32_t> BarPixels() {
    std::set<int32_t> pixels;
    for (int32_t k = 0; k < 12; ++k) {
      for (int32_t p = 75 + 240 * k; p <= 78 + 240 * k; ++p) pixels.insert(p);
    }
    return pixels;
  }

  // Glyph text is compared as code points, so a multi-byte character counts once.
  static std::u32string Characters(const std::string& text) { return Utf8ToCodePoints(text); }
};

TEST_F(LeaderTest, CleaningBarsFillEveryPass) {
  Prepare();
  // In a leader frame every pass draws the same bars, and nozzle 0 of column A at step 75 fires in
  // passes 0 and 2.
  ASSERT_TRUE(BuildFrame(engine, 0, true, LoggedInputs()));
  EXPECT_EQ(log.bands, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(log.polls, 8);
  for (const auto& row : log.row0) EXPECT_EQ(row, BarPixels());
  EXPECT_EQ(std::vector<uint16_t>(engine.frame.begin(), engine.frame.begin() + 9), kHeader);
  // Nozzle 0 column A at step 75 in passes 0 and 2 (bits 0 and 8); the odd passes run
  // right to left and land at the mirrored columns.
  EXPECT_EQ(engine.frame[9 + 75 * 154], 0x0101);
}

TEST_F(LeaderTest, BarsSpanTheWholeBandOfTheirPass) {
  Prepare();
  std::vector<std::set<int32_t>> lastRows;
  std::vector<size_t> pixelCounts;
  FrameInputs inputs = Inputs();
  // The hook runs after each pass is drawn, so the last nozzle row and the total pixel count are
  // read at that moment.
  inputs.onPassRasterised = [&](int32_t, const RasterEngine&) {
    std::set<int32_t> last = Pixels(kRows - 1);
    lastRows.push_back(last);
    pixelCounts.push_back(AllPixels().size());
  };
  ASSERT_TRUE(BuildFrame(engine, 0, true, inputs));
  // One entry per pass.
  ASSERT_EQ(lastRows.size(), 4u);
  for (size_t p = 0; p < 4; ++p) {
    EXPECT_EQ(lastRows[p], BarPixels()) << p;
    // The count equals bars × 150 rows, so every row holds the bars and nothing else.
    EXPECT_EQ(pixelCounts[p], BarPixels().size() * kRows) << p;
  }
}

TEST_F(LeaderTest, StrokesOfAPass) {
  // Pass 2 of 4 covers band 2, y 1000 … 1499. Twelve bars of twelve strokes give 144, the last
  // ending at 300 + 960 × 11 + 11.
  const SegmentList strokes = LeaderStrokes(2, 4, geometry, Inputs());
  ASSERT_EQ(strokes.size(), 12u * 12u);
  EXPECT_EQ(strokes.front().x1, 300);
  EXPECT_EQ(strokes.front().y1, 1000);
  EXPECT_EQ(strokes.front().y2, 1499);
  EXPECT_EQ(strokes.back().x2, 300 + 960 * 11 + 11);
  EXPECT_TRUE(glyphs.characters.empty());  // no label unless asked for
}

TEST_F(LeaderTest, LabelLines) {
  config.ENUSERNAME = true;
  // 33 multi-byte characters followed by x's: the name is cut to its first 33 characters, not
  // bytes.
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += i < 33 ? "布" : "x";
  config.USERNAME = longName;
  // With mixed separators, the file name is what follows the last separator of either kind. It is
  // cut to 32 characters, which drops "-tail.plt".
  jobPath = "D:\\markers/2024\\" + std::string(32, 'm') + "-tail.plt";
  const std::string name(32, 'm');
  const std::string time = "打印时间：2024年03月05日07:08:09";
  struct Case {
    int passes;
    std::string fileLine;
  };
  // With four passes the file line carries its prefix; with two passes it holds only the name.
  for (const Case& c : {Case{4, "文件名：" + name}, Case{2, name}}) {
    glyphs.characters.clear();
    const SegmentList strokes = LeaderStrokes(0, c.passes, geometry, Inputs());
    EXPECT_EQ(glyphs.characters, Characters(Utf8Prefix(longName, 33) + c.fileLine + time))
        << c.passes;
    // More than the bars' 144 strokes, so the label was drawn.
    EXPECT_GT(strokes.size(), 12u * 12u);
    // Label blocks are placed from x 13000 on, clear of the bars.
    for (size_t i = 12 * 12; i < strokes.size(); ++i) {
      // The last bar ends at 10871, well below 13000.
      EXPECT_GE(std::min(strokes[i].x1, strokes[i].x2), 13000.0f) << i;
    }
  }
}

TEST_F(LeaderTest, RenderedOnceWithoutHeaderOrCaption) {
  config.ENUSERNAME = true;
  config.USERNAME = "Li";
  Prepare();
  // RenderLeader draws the four leader passes into the frame but writes no header, so words 0 … 8
  // stay zero.
  ASSERT_TRUE(RenderLeader(engine, LoggedInputs()));
  EXPECT_EQ(log.bands, (std::vector<int32_t>{0, 1, 2, 3}));
  for (size_t j = 0; j < 9; ++j) EXPECT_EQ(engine.frame[j], 0) << j;
  EXPECT_EQ(engine.frame[9 + 75 * 154], 0x0101);
  // Here the file line has no prefix but still names job.plt.
  EXPECT_EQ(glyphs.characters.find(U"文件名"), std::u32string::npos);
  EXPECT_NE(glyphs.characters.find(U"job.plt"), std::u32string::npos);
}

TEST_F(LeaderTest, RenderedWithFourPassesWhereAFrameHoldsTwo) {
  config.JetPrintHead = 4;
  config.JetPrintHeadOpenStatus = {1, 1, 1, 1, 1, 1, 1, 1};
  Prepare();
  ASSERT_TRUE(RenderLeader(engine, LoggedInputs()));
  // Four passes are drawn even with four cartridges.
  EXPECT_EQ(log.bands, (std::vector<int32_t>{0, 1, 2, 3}));
  // Pass 0 fills the low byte; pass 2 has no room and does not spill into the high byte.
  EXPECT_EQ(engine.frame[9 + 75 * 154], 0x0001);
}

TEST_F(LeaderTest, LeaderOfTheFrameNamesTheFile) {
  config.ENUSERNAME = true;
  Prepare();
  ASSERT_TRUE(BuildFrame(engine, 0, true, Inputs()));
  // BuildFrame's leader prefixes the base name taken from the Windows path.
  EXPECT_NE(glyphs.characters.find(U"文件名：job.plt"), std::u32string::npos);
}

TEST_F(LeaderTest, MissingFontLeavesTheBars) {
  config.ENUSERNAME = true;
  config.USERNAME = "Li";
  // Without the font, only the bars are returned and the prompt receives one message.
  glyphs.fontExists = false;
  EXPECT_EQ(LeaderStrokes(0, 4, geometry, Inputs()).size(), 12u * 12u);
  EXPECT_EQ(prompt.messages, std::vector<std::string>{"no such font"});
}

}  // namespace
}  // namespace jetdesk

namespace jetdesk {
namespace {

// Two cartridges: the first 150 rows are the first cartridge's, the next 150 the second's.
TEST_F(RasterTest, DotsAreCountedPerCartridgeOfTheirRow) {
  config.JetPrintHead = 2;
  // 150 nozzles per cartridge, so rows 0 … 149 and 150 … 299 are counted apart.
  config.nozzlesPerCartridge = kRows;
  Prepare();
  DrawPixelRun(engine, 0, 0, 10, 0);         // cartridge 1, first row
  DrawPixelRun(engine, 5, kRows - 1, 3, 0);  // cartridge 1, last row
  DrawPixelRun(engine, 20, kRows, 7, 0);     // cartridge 2, first row
  DrawPixelRun(engine, 0, 2 * kRows - 1, 40, 0);
  // Counts are added: 1 + 10 + 3 = 14 for the first cartridge and 2 + 7 + 40 = 49 for the second.
  DotCounts dots{1, 2, 0, 0};  // added to what is there
  AddPassDots(engine, config, dots);
  EXPECT_EQ(dots, (DotCounts{14, 49, 0, 0}));
}

// Rows of 13 bytes: a cartridge's rows end inside a word, so the words counted straddle
// the cartridges' edges and the buffer ends in a part word.
TEST_F(RasterTest, DotsAtTheEdgesOfEachCartridgeCountForTheirOwn) {
  config.JetPrintHead = 4;
  // 150 rows of 13 bytes make 1950 bytes per cartridge.
  config.nozzlesPerCartridge = kRows;
  Prepare();
  ASSERT_EQ(geometry.bytesPerRow, 13);
  // Pixel 103 is the last of a 104-pixel row.
  const int32_t lastPixel = 8 * geometry.bytesPerRow - 1;
  struct Case {
    const char* what;
    int32_t start;       // first pixel of the run
    int32_t row;         // nozzle row
    int32_t length;      // pixels
    DotCounts expected;  // dots per cartridge
  };
  const Case cases[] = {
      {"first pixel of all", 0, 0, 1, {1, 0, 0, 0}},
      {"last pixel of the first cartridge", lastPixel, kRows - 1, 1, {1, 0, 0, 0}},
      {"first pixel of the second cartridge", 0, kRows, 1, {0, 1, 0, 0}},
      {"a whole row of the third cartridge", 0, 2 * kRows, lastPixel + 1, {0, 0, 104, 0}},
      {"last pixel of all", lastPixel, 4 * kRows - 1, 1, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    // Rows are cleared between cases, so each case counts only its own run.
    std::fill(engine.rows.begin(), engine.rows.end(), uint8_t{0});
    DrawPixelRun(engine, c.start, c.row, c.length, 0);
    DotCounts dots{};
    AddPassDots(engine, config, dots);
    EXPECT_EQ(dots, c.expected) << c.what;
  }
}

TEST_F(RasterTest, AnEngineThatDoesNotCountDotsAddsNone) {
  Prepare();
  DrawPixelRun(engine, 0, 0, 10, 0);
  // With countDots false, AddPassDots leaves the counts exactly as they were.
  engine.countDots = false;
  DotCounts dots{1, 0, 0, 0};
  AddPassDots(engine, config, dots);
  EXPECT_EQ(dots, (DotCounts{1, 0, 0, 0}));
}

}  // namespace
}  // namespace jetdesk
