/*
 * Checks the drawing helpers: ComputeExtents takes both ends of every segment into the box,
 * RemoveAt erases by index and keeps order, Measure turns extents into metres, and Clear resets
 * segments, extents and measures together.
 */
#include "plotfile/PlotDrawing.h"

#include <gtest/gtest.h>

namespace jetdesk {
namespace {

TEST(PlotDrawing, ExtentsCoverBothEndsOfEverySegment) {
  EXPECT_EQ(ComputeExtents({}).maxX, 0);
  const Extents point = ComputeExtents({{5, 7, 5, 7}});
  EXPECT_EQ(point.minX, 5);
  EXPECT_EQ(point.minY, 7);
  EXPECT_EQ(point.maxX, 5);
  EXPECT_EQ(point.maxY, 7);
  // Both ends count: -3 and 20 come from the first segment's second end, 40 and -1 from the second
  // segment's first end.
  const Extents box = ComputeExtents({{5, 7, -3, 20}, {40, -1, 2, 2}});
  EXPECT_EQ(box.minX, -3);
  EXPECT_EQ(box.minY, -1);
  EXPECT_EQ(box.maxX, 40);
  EXPECT_EQ(box.maxY, 20);
}

TEST(PlotDrawing, RemoveAtKeepsOrderAndIgnoresBadIndex) {
  SegmentList list{{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
  RemoveAt(list, 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].x1, 1);
  EXPECT_EQ(list[1].x1, 3);
  RemoveAt(list, 7);
  EXPECT_EQ(list.size(), 2u);
}

TEST(PlotDrawing, ClearAndMeasure) {
  PlotDrawing drawing;
  drawing.segments = {{100, 100, 40100, 80100}};
  drawing.extents = ComputeExtents(drawing.segments);
  // Extents of 40000 by 80000 units give 1 m by 2 m, so 40000 plot units make a metre.
  Measure(drawing);
  EXPECT_FLOAT_EQ(drawing.widthM, 1.0f);
  EXPECT_FLOAT_EQ(drawing.lengthM, 2.0f);
  Clear(drawing);
  EXPECT_TRUE(drawing.segments.empty());
  EXPECT_EQ(drawing.extents.maxY, 0);
  EXPECT_EQ(drawing.widthM, 0);
}

}  // namespace
}  // namespace jetdesk
