/*
 * Tests cutting plot strokes into horizontal bands and storing the pieces. CreateBandLists makes a
 * given number of empty band lists. SplitIntoBands and MoveIntoBands cut each stroke of a
 * PlotDrawing at band boundaries and add each piece to its band, with Y counted from that band's
 * top. BandStrokes keeps a piece packed when Packs allows it and as plain floats otherwise.
 * Failure cases check the prompt messages and that no piece is added.
 */
#include "raster/BandLists.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// Band height of the cases, plot units.
constexpr int32_t kHeight = 500;

// A piece as (band, x1, y1, x2, y2), Y from the top of the job, comparable and printable
// by the test framework.
using Piece = std::array<float, 5>;

// Adds b * kHeight to each Y, so a piece stored in band 2 at Y 0 reads back as 1000; this holds
// only for bands split with kHeight.
std::vector<Piece> PiecesOf(const BandLists& bands) {
  std::vector<Piece> pieces;
  for (size_t b = 0; b < bands.size(); ++b) {
    const auto top = static_cast<float>(b * kHeight);
    bands[b].ForEach([&](const PlotSegment& s) {
      pieces.push_back({static_cast<float>(b), s.x1, s.y1 + top, s.x2, s.y2 + top});
    });
  }
  return pieces;
}

// Every piece comes back with the very bits it was added with, packed or not; only pieces
// of whole, non-negative units within reach are packed.
TEST(BandStrokesTest, PiecesComeBackExactlyAsAdded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // kXMax and kYMax are the largest whole values expected to pack; one more is expected not to.
  constexpr auto kXMax = static_cast<float>(kPackedXLimit - 1);
  constexpr auto kYMax = static_cast<float>(kPackedYLimit - 1);
  struct Case {
    PlotSegment piece;
    bool packs;
  };
  // The cases mix packable pieces with fractions, negatives, -0.0f, NaN, infinity and a huge
  // value, all expected to be kept unpacked.
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, true},          {{kXMax, kYMax, 1, 2}, true},
      {{kXMax + 1, 0, 0, 0}, false}, {{0, kYMax + 1, 0, 0}, false},
      {{0, 0, 0.5f, 0}, false},      {{0, 0, 0, 999.75f}, false},
      {{-1, 0, 0, 0}, false},        {{-0.0f, 0, 0, 0}, false},
      {{0, 0, nan, 0}, false},       {{0, std::numeric_limits<float>::infinity(), 0, 0}, false},
      {{1e30f, 0, 0, 0}, false},
  };
  BandStrokes band;
  for (const Case& c : cases) {
    EXPECT_EQ(BandStrokes::Packs(c.piece), c.packs) << c.piece.x1 << " " << c.piece.y1;
    band.Add(c.piece);
  }
  std::vector<PlotSegment> expected;
  // ForEach is expected to yield every packed piece before any unpacked one, each group in the
  // order added, so the expected list is built in two passes.
  for (bool packed : {true, false}) {
    for (const Case& c : cases) {
      if (c.packs == packed) expected.push_back(c.piece);
    }
  }
  std::vector<PlotSegment> back;
  band.ForEach([&](const PlotSegment& s) { back.push_back(s); });
  ASSERT_EQ(back.size(), expected.size());
  // memcmp compares bits, so -0.0f and NaN are checked exactly, which comparing floats by value
  // could not do.
  EXPECT_EQ(std::memcmp(back.data(), expected.data(), back.size() * sizeof(PlotSegment)), 0);
}

TEST(CreateBandListsTest, CountsOutsideTheRangeCreateNothing) {
  // Counts below 1 or above kMaxBandCount still return true but leave no lists, not even the three
  // given.
  for (int32_t count : {0, -1, kMaxBandCount + 1, std::numeric_limits<int32_t>::min()}) {
    BandLists bands(3);
    EXPECT_TRUE(CreateBandLists(bands, count)) << count;
    EXPECT_TRUE(bands.empty()) << count;
  }
}

TEST(CreateBandListsTest, ReplacesOldListsWithEmptyOnes) {
  BandLists bands(2);
  bands[0].Add({1, 2, 3, 4});
  // The piece added to band 0 must not survive the new lists.
  ASSERT_TRUE(CreateBandLists(bands, 12));
  ASSERT_EQ(bands.size(), 12u);
  for (const BandStrokes& list : bands) EXPECT_TRUE(list.empty());
}

struct SplitCase {
  const char* name;
  PlotSegment segment;
  int32_t bandCount;
  std::vector<Piece> pieces;  // in band order
};

class SplitIntoBandsTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitIntoBandsTest, CutsAtBandBoundaries) {
  const SplitCase& c = GetParam();
  BandLists bands;
  ASSERT_TRUE(CreateBandLists(bands, c.bandCount));
  PlotDrawing drawing;
  drawing.segments = {c.segment};
  test::RecordingPrompt prompt;
  EXPECT_TRUE(SplitIntoBands(bands, drawing, kHeight, prompt));
  EXPECT_EQ(PiecesOf(bands), c.pieces);
  EXPECT_TRUE(prompt.messages.empty());
}

constexpr float kFar = 1e30f;

// In the sloped case x grows by one per unit of Y, so the cut at Y 500 falls at x 50 and the cut
// at Y 1000 at x 550. With three bands only Y 0 to 1500 is covered, and the rest is dropped.
INSTANTIATE_TEST_SUITE_P(
    Strokes, SplitIntoBandsTest,
    ::testing::Values(
        SplitCase{"VerticalAcrossTwoBoundaries",
                  {10, 450, 10, 1050},
                  8,
                  {{0, 10, 450, 10, 500}, {1, 10, 500, 10, 1000}, {2, 10, 1000, 10, 1050}}},
        SplitCase{"SlopedAcrossTwoBoundaries",
                  {0, 450, 600, 1050},
                  8,
                  {{0, 0, 450, 50, 500}, {1, 50, 500, 550, 1000}, {2, 550, 1000, 600, 1050}}},
        SplitCase{"EndsGivenBottomFirstAreOrdered",
                  {600, 1050, 0, 450},
                  8,
                  {{0, 0, 450, 50, 500}, {1, 50, 500, 550, 1000}, {2, 550, 1000, 600, 1050}}},
        SplitCase{"HorizontalOnABoundaryGoesToTheBandBelow",
                  {0, 500, 100, 500},
                  8,
                  {{1, 0, 500, 100, 500}}},
        SplitCase{"InsideOneBandStaysWhole", {1, 10, 5, 20}, 8, {{0, 1, 10, 5, 20}}},
        SplitCase{"NegativeYIsRaisedToTheTop", {7, -100, 7, 200}, 8, {{0, 7, 0, 7, 200}}},
        SplitCase{"PiecesPastTheListsAreDropped",
                  {3, 100, 3, 2200},
                  3,
                  {{0, 3, 100, 3, 500}, {1, 3, 500, 3, 1000}, {2, 3, 1000, 3, 1500}}},
        SplitCase{"FarReachingStrokeVisitsOnlyExistingBands",
                  {3, 0, 3, kFar},
                  2,
                  {{0, 3, 0, 3, 500}, {1, 3, 500, 3, 1000}}}),
    [](const auto& testCase) { return testCase.param.name; });

// Enough strokes that they are counted in two halves at once: every band still gets
// exactly the room its pieces need, the pieces in stroke order, whether the drawing is
// kept or consumed.
TEST(SplitIntoBandsManyTest, EveryBandGetsItsPiecesInStrokeOrder) {
  constexpr int kStrokes = 100000;
  PlotDrawing drawing;
  size_t expectedPieces = 0;
  for (int i = 0; i < kStrokes; ++i) {
    // Each stroke is numbered by x, so its pieces can be told apart in every band.
    const auto top = static_cast<float>(i % 7 * 100);  // 0 to 600, each 600 units long
    drawing.segments.push_back({static_cast<float>(i), top, static_cast<float>(i), top + 600});
    // Counts the bands each stroke touches: for top 300 the stroke spans Y 300 to 900, giving
    // 900/500 - 300/500 + 1 = 1 - 0 + 1 = 2 pieces.
    expectedPieces += static_cast<size_t>((top + 600) / 500) - static_cast<size_t>(top / 500) + 1;
  }
  test::RecordingPrompt prompt;
  BandLists kept;
  ASSERT_TRUE(CreateBandLists(kept, 4));
  ASSERT_TRUE(SplitIntoBands(kept, drawing, 500, prompt));
  size_t pieces = 0;
  for (const BandStrokes& band : kept) {
    pieces += band.size();
    // Equal capacity and size show that each band reserved exactly the room its pieces take.
    EXPECT_EQ(band.capacity(), band.size());
    float lastX = -1;
    band.ForEach([&](const PlotSegment& s) {
      // x1 is the stroke index, so a strictly rising x1 shows the pieces kept stroke order.
      EXPECT_LT(lastX, s.x1);
      lastX = s.x1;
    });
  }
  EXPECT_EQ(pieces, expectedPieces);

  BandLists moved;
  ASSERT_TRUE(CreateBandLists(moved, 4));
  // MoveIntoBands must yield the same pieces as SplitIntoBands while emptying the drawing's
  // segments.
  ASSERT_TRUE(MoveIntoBands(moved, drawing, 500, prompt));
  EXPECT_EQ(PiecesOf(moved), PiecesOf(kept));
  EXPECT_TRUE(drawing.segments.empty());
}

TEST(SplitIntoBandsFailureTest, BandHeightWithoutSizeIsReported) {
  // A zero or negative band height fails with one message and adds nothing.
  for (int32_t height : {0, -500}) {
    BandLists bands;
    ASSERT_TRUE(CreateBandLists(bands, 8));
    PlotDrawing drawing;
    drawing.segments = {{0, 0, 10, 10}};
    test::RecordingPrompt prompt;
    EXPECT_FALSE(SplitIntoBands(bands, drawing, height, prompt)) << height;
    EXPECT_EQ(prompt.messages, std::vector<std::string>{"数据段宽度有误！"}) << height;
    EXPECT_TRUE(PiecesOf(bands).empty()) << height;
  }
}

// With no band lists the split still succeeds, and every piece is dropped.
TEST(SplitIntoBandsFailureTest, WithoutListsEveryPieceIsDropped) {
  BandLists bands;
  PlotDrawing drawing;
  drawing.segments = {{0, 0, 10, 900}};
  test::RecordingPrompt prompt;
  EXPECT_TRUE(SplitIntoBands(bands, drawing, kHeight, prompt));
  EXPECT_TRUE(bands.empty());
}

}  // namespace
}  // namespace jetdesk
