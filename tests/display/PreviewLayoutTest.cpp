// Zoom steps, the whole-drawing zoom, and where the preview puts strokes, the band under
// way and the start line.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/PixelTable.h"
#include "display/PreviewZoom.h"
#include "display/VectorView.h"

namespace jetdesk {
namespace {

TEST(PreviewZoomTest, StepsKeepWithinTwentyAndAThousand) {
  const struct {
    int zoom, step, expected;
  } cases[] = {
      {100, kZoomStep, 120},   {100, -kZoomStep, 80},  {1000, kZoomStep, 1000},
      {20, -kZoomStep, 20},    {10, -kZoomStep, 20},   {10, kZoomStep, 40},
      {5000, -kZoomStep, 980}, {990, kZoomStep, 1000}, {30, -kZoomStep, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SteppedZoom(c.zoom, c.step), c.expected) << c.zoom << " " << c.step;
  }
}

TEST(PreviewZoomTest, WholeDrawingZoomFitsTheWidthOfAWideDrawing) {
  const struct {
    float maxX, maxY;
    int width, height;
    std::optional<int> expected;
  } cases[] = {
      // The area (1000 x 500 less the margins) is wider than the drawing: 100 %.
      {2000, 2000, 1025, 525, 100},
      {3999, 2000, 1025, 525, 100},
      // A marker eight times as long as it is high in a 2:1 area: a quarter.
      {16000, 2000, 1025, 525, 25},
      // Truncated: 100 x 2 / 3.
      {6000, 2000, 1025, 525, 66},
      // Below the steps' bounds is allowed; never zero.
      {2000000, 100, 1025, 525, 1},
      // Nothing for an area without room or a drawing of nothing.
      {2000, 2000, 25, 525, std::nullopt},
      {2000, 2000, 1025, 20, std::nullopt},
      {0, 2000, 1025, 525, std::nullopt},
      {2000, 0.01f, 1025, 525, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WindowRatioZoom(c.maxX, c.maxY, c.width, c.height), c.expected)
        << c.maxX << "x" << c.maxY << " in " << c.width << "x" << c.height;
  }
}

TEST(VectorViewTest, CoordinatesAreTruncatedToUnitsThenToPixels) {
  // 1000 units in 100 pixels (client 125 high): ten units a pixel at 100 %.
  const auto view = MakeVectorView(1000, 125, 100);
  ASSERT_TRUE(view.has_value());
  EXPECT_DOUBLE_EQ(view->unitsPerPixel, 10);
  EXPECT_EQ(view->Pixel(999.9f), 99);  // 999 units
  EXPECT_EQ(view->Pixel(19.99f), 1);   // 19 units
  EXPECT_EQ(view->Pixel(-15.f), -1);   // towards zero
  const VectorView half{10, 50};
  EXPECT_EQ(half.Pixel(999.9f), 49);  // 999 / 10 x 50 / 100 = 49.95
  EXPECT_EQ(half.Pixel(30.f), 1);
  EXPECT_FALSE(MakeVectorView(1000, 25, 100).has_value());
  EXPECT_FALSE(MakeVectorView(0, 125, 100).has_value());
}

TEST(VectorViewTest, ScrollSizeIsTheDrawingOrTheClientWithMargins) {
  const VectorView view{10, 100};  // 4000 x 1000 units: 400 x 100 pixels
  EXPECT_EQ(VectorScrollSize(4000, 1000, view, 300, 125).width, 425);
  EXPECT_EQ(VectorScrollSize(4000, 1000, view, 300, 125).height, 125 + 25);  // client >= 125
  EXPECT_EQ(VectorScrollSize(4000, 1000, view, 425, 90).width, 450);
  EXPECT_EQ(VectorScrollSize(4000, 1000, VectorView{10, 200}, 300, 125).width, 825);
  // Never below 100, however small the drawing and the window.
  const ScrollSize tiny = VectorScrollSize(10, 10, view, 0, 0);
  EXPECT_EQ(tiny.width, kMinScrollPixels);
  EXPECT_EQ(tiny.height, kMinScrollPixels);
}

TEST(VectorViewTest, BandRectangleAndStartLine) {
  const VectorView view{10, 100};
  const ScrollSize scroll{425, 300};
  // 4000 units wide: 400 pixels for 40 bands, 10 pixels a band.
  const PixelRect band = BandRect(4000, view, 8, 4, 40, scroll);
  EXPECT_EQ(band.left, 80);
  EXPECT_EQ(band.right, 120);
  EXPECT_EQ(band.top, 0);
  EXPECT_EQ(band.bottom, 300 - 45);
  EXPECT_EQ(BandRect(4000, VectorView{10, 50}, 8, 4, 40, scroll).left, 40);
  EXPECT_TRUE(BandRect(4000, view, 0, 4, 0, scroll).Empty());

  EXPECT_EQ(StartLineX(1234, view), 123);
  EXPECT_EQ(StartLineX(1234, VectorView{10, 200}), 246);
  const PixelRect line = StartLineRect(1234, view, scroll);
  EXPECT_EQ(line.left, 122);
  EXPECT_EQ(line.right, 125);
  EXPECT_EQ(line.bottom, 255);
}

// The table gives the rule's pixel for every coordinate: inside it, around its ends,
// beyond the units it may hold, and for values the rule clamps.
TEST(PixelTableTest, GivesTheRulesPixelEverywhere) {
  const struct {
    VectorView view;
    float from, to;
  } cases[] = {
      {{10000.0 / 775, 20}, -500, 800000},  // a marker seen whole
      {{10000.0 / 775, 1000}, 0, 80000},    // close up
      {{3, 100}, 2000, 1000},               // nothing covered
      {{0.5, 340}, -1e8f, 1e8f},            // more than a table holds
      {{7, 60}, std::nanf(""), 100},        // no coverage from a broken extent
  };
  const float inf = std::numeric_limits<float>::infinity();
  for (const auto& c : cases) {
    PixelTable table(c.view);
    table.Cover(c.from, c.to);
    std::vector<float> units = {-1e12f, -2e9f, -1e8f, -501.5f, -0.5f,        0, 0.99f, 1e8f,
                                2e9f,   1e12f, inf,   -inf,    std::nanf("")};
    for (float u = -1000; u < 1000; u += 0.75f) units.push_back(u);
    for (float u = 0; u < 900000; u += 97) units.push_back(u);
    for (float u = 4190000; u < 4200000; u += 1) units.push_back(u - 1e8f);
    for (const float u : units) {
      ASSERT_EQ(table(u), c.view.Pixel(u)) << u << " at zoom " << c.view.zoom;
    }
  }
}

}  // namespace
}  // namespace jetdesk
