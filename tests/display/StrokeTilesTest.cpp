// Strokes drawn tile by tile through the index must be exactly the strokes drawn whole,
// one after the other, at every zoom and on real drawings.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "display/StrokeIndex.h"
#include "display/StrokeTiles.h"
#include "document/COrvixD4ServerDoc.h"
#include "platform/Clock.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// Every pixel of `area` drawn through the tiles, against every stroke drawn whole.
void ExpectTilesEqualEveryStroke(StrokeTiles& tiles, const SegmentList& segments,
                                 const VectorView& view, const PixelRect& area) {
  // The reference is one tile covering the whole area, with every stroke drawn into it without the
  // index. A stroke the index fails to return therefore shows up as a differing pixel.
  StrokeTile whole;
  whole.Reset(area);
  DrawEveryStroke(whole, segments, view);
  // All the area's tiles in one pass, as a paint asks for them.
  tiles.Prepare(area.left / kStrokeTileSize, (area.right - 1) / kStrokeTileSize,
                area.top / kStrokeTileSize, (area.bottom - 1) / kStrokeTileSize);
  // `set` counts inked reference pixels, so an area where nothing is drawn fails below instead of
  // passing on equality alone. `differ` counts every mismatch rather than stopping at the first.
  int64_t set = 0;
  int64_t differ = 0;
  for (int64_t y = area.top; y < area.bottom; ++y) {
    for (int64_t x = area.left; x < area.right; ++x) {
      // Pixel x lies in tile x / kStrokeTileSize. Every area passed in starts at 0 or more, where
      // truncating division equals the floor.
      const StrokeTile& tile = tiles.Tile(x / kStrokeTileSize, y / kStrokeTileSize);
      set += whole.At(x, y) ? 1 : 0;
      differ += tile.At(x, y) != whole.At(x, y) ? 1 : 0;
    }
  }
  EXPECT_EQ(differ, 0) << "zoom " << view.zoom;
  EXPECT_GT(set, 0) << "zoom " << view.zoom;
}

// The ends fall in an 80000 by 10000 strip, since y is divided by 8. Each axis moves by reach
// times a value in [-1, 1), so neither axis moves more than reach. A fixed seed makes each call
// with the same arguments give the same strokes.
SegmentList RandomStrokes(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> where(0, 80000);
  // The rate is 1/300, so lengths average 300 units.
  std::exponential_distribution<float> length(1.f / 300);
  std::uniform_real_distribution<float> turn(-1, 1);
  SegmentList strokes;
  for (size_t i = 0; i < count; ++i) {
    const float x = where(random);
    const float y = where(random) / 8;
    // Mostly short strokes, as markers have, and now and then one across everything.
    const float reach = i % 97 == 0 ? 80000 : length(random);
    strokes.push_back({x, y, x + reach * turn(random), y + reach * turn(random)});
  }
  return strokes;
}

// The index may return strokes that miss the box, but never twice and never fewer than those whose
// bounding box meets it. The index must also take less than half the memory of the raw segments.
TEST(StrokeIndexTest, FindsEveryStrokeThatMeetsABox) {
  const SegmentList strokes = RandomStrokes(20000, 7);
  StrokeIndex index;
  index.Build(strokes);
  EXPECT_EQ(index.Size(), strokes.size());
  EXPECT_LT(index.MemoryBytes(), strokes.size() * sizeof(PlotSegment) / 2);
  std::mt19937 random(11);
  // The range runs 2000 past both edges, so some boxes lie partly or wholly outside the strokes.
  std::uniform_real_distribution<float> where(-2000, 82000);
  for (int q = 0; q < 200; ++q) {
    const float x = where(random);
    const float y = where(random) / 8;
    // Boxes alternate between 500 by 125 and 20000 by 5000, the height being a quarter of the
    // width.
    const float size = q % 2 == 0 ? 500.f : 20000.f;
    const Extents box{x, y, x + size, y + size / 4};
    std::vector<uint32_t> found;
    index.ForEachNear(box, [&](uint32_t i) { found.push_back(i); });
    std::sort(found.begin(), found.end());
    // After sorting, equal neighbours mean the callback was called twice for one stroke.
    ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end()) << "twice";
    for (uint32_t i = 0; i < strokes.size(); ++i) {
      const PlotSegment& s = strokes[i];
      // Overlap of bounding boxes, inclusive at the edges.
      const bool meets = std::max(s.x1, s.x2) >= box.minX && std::min(s.x1, s.x2) <= box.maxX &&
                         std::max(s.y1, s.y2) >= box.minY && std::min(s.y1, s.y2) <= box.maxY;
      if (meets) {
        ASSERT_TRUE(std::binary_search(found.begin(), found.end(), i)) << i;
      }
    }
  }
  // An empty index visits nothing, even for a box covering every coordinate.
  StrokeIndex empty;
  empty.Build({});
  int visits = 0;
  empty.ForEachNear({0, 0, 1e9f, 1e9f}, [&](uint32_t) { ++visits; });
  EXPECT_EQ(visits, 0);
}

TEST(StrokeIndexTest, BuiltInSlicesFindsWhatBuiltAtOnceFinds) {
  // Slices that end inside a step and exactly on its end; nothing is found before ready.
  const SegmentList strokes = RandomStrokes(5000, 3);
  StrokeIndex whole;
  whole.Build(strokes);
  const Extents box{20000, 2000, 30000, 4000};
  std::vector<uint32_t> expected;
  whole.ForEachNear(box, [&](uint32_t i) { expected.push_back(i); });
  ASSERT_FALSE(expected.empty());
  // 777 leaves a remainder when dividing 5000, while 5000 equals the stroke count.
  for (const size_t slice : {size_t{1}, size_t{777}, size_t{5000}}) {
    StrokeIndex sliced;
    sliced.Start(strokes);
    int calls = 0;
    // Continue returns true once building is done. Until then, Size is 0 and queries find nothing.
    while (!sliced.Continue(strokes, slice)) {
      ++calls;
      EXPECT_EQ(sliced.Size(), 0u);
      int visits = 0;
      sliced.ForEachNear(box, [&](uint32_t) { ++visits; });
      ASSERT_EQ(visits, 0) << "slice " << slice;
    }
    // Even a slice as large as the stroke count leaves at least two calls unfinished.
    EXPECT_GE(calls, 2) << "slice " << slice;
    std::vector<uint32_t> found;
    sliced.ForEachNear(box, [&](uint32_t i) { found.push_back(i); });
    // Vector equality requires the same order, not just the same strokes.
    EXPECT_EQ(found, expected) << "slice " << slice;
    EXPECT_EQ(sliced.Bounds().maxX, whole.Bounds().maxX);
  }
}

TEST(StrokeTileTest, LinesCutIntoTilesSetTheSamePixels) {
  // Both ends are drawn, the order of the ends does not matter, and a line through
  // several tiles sets in each exactly its part of the whole.
  const PixelPoint lines[][2] = {{{3, 4}, {3, 4}},   {{0, 0}, {37, 11}},  {{37, 11}, {0, 0}},
                                 {{5, 40}, {9, -3}}, {{-20, 7}, {60, 7}}, {{2, 2}, {30, 30}},
                                 {{31, 0}, {0, 31}}, {{10, 63}, {11, 0}}};
  for (const auto& line : lines) {
    StrokeTile whole;
    // The area spans -32 to 64 on both axes, so negative coordinates are drawn too.
    whole.Reset({-32, -32, 64, 64});
    DrawLine(whole, line[0], line[1]);
    StrokeTile reversed;
    reversed.Reset(whole.area);
    DrawLine(reversed, line[1], line[0]);
    // Comparing every bit shows that drawing does not depend on which end comes first.
    EXPECT_EQ(reversed.bits, whole.bits);
    EXPECT_TRUE(whole.At(line[0].x, line[0].y));
    EXPECT_TRUE(whole.At(line[1].x, line[1].y));
    // There are 36 windows of 16 by 16. Each draws the whole line clipped to itself and must match
    // the whole drawing pixel for pixel.
    for (int64_t ty = -32; ty < 64; ty += 16) {
      for (int64_t tx = -32; tx < 64; tx += 16) {
        StrokeTile part;
        part.Reset({tx, ty, tx + 16, ty + 16});
        DrawLine(part, line[0], line[1]);
        for (int64_t y = ty; y < ty + 16; ++y) {
          for (int64_t x = tx; x < tx + 16; ++x) ASSERT_EQ(part.At(x, y), whole.At(x, y));
        }
      }
    }
  }
}

TEST(StrokeTilesTest, TilesEqualEveryStrokeDrawnWhole) {
  const SegmentList strokes = RandomStrokes(5000, 3);
  StrokeIndex index;
  index.Build(strokes);
  StrokeTiles tiles;
  for (const int zoom : {20, 100, 340, 1000}) {
    const VectorView view{10000.0 / 775, zoom};
    tiles.Show(strokes, index, view, 1);
    // Moving the area with the zoom means, for example at zoom 340, that the area checked is x
    // 1020 to 1720.
    const int64_t left = zoom * 3;
    ExpectTilesEqualEveryStroke(tiles, strokes, view, {left, 0, left + 700, 500});
  }
}

TEST(StrokeTilesTest, AnIndexStillBuildingDrawsTheSameAndItsReadinessKeepsTheTiles) {
  const SegmentList strokes = RandomStrokes(5000, 9);
  StrokeIndex index;
  index.Start(strokes);
  // One slice of 100 leaves the index unfinished when Show is called.
  index.Continue(strokes, 100);
  StrokeTiles tiles;
  const VectorView view{10000.0 / 775, 340};
  tiles.Show(strokes, index, view, 1);
  ExpectTilesEqualEveryStroke(tiles, strokes, view, {1000, 0, 1700, 500});
  // Finishing the index must not discard the tiles already drawn: TilesDrawn stays at this count,
  // and the wider area is then drawn with the ready index.
  const uint64_t drawn = tiles.TilesDrawn();
  while (!index.Continue(strokes, 1000)) {
  }
  tiles.Show(strokes, index, view, 1);
  EXPECT_EQ(tiles.TilesDrawn(), drawn);
  ExpectTilesEqualEveryStroke(tiles, strokes, view, {1000, 0, 2400, 500});
}

TEST(StrokeTilesTest, KeepsTilesUntilTheDrawingOrTheViewChanges) {
  const SegmentList strokes = RandomStrokes(500, 5);
  StrokeIndex index;
  index.Build(strokes);
  StrokeTiles tiles;
  const VectorView view{20, 100};
  tiles.Show(strokes, index, view, 1);
  // Asking for tile (0, 0) again reuses it, so only two tiles are drawn.
  tiles.Tile(0, 0);
  tiles.Tile(1, 0);
  tiles.Tile(0, 0);
  EXPECT_EQ(tiles.TilesDrawn(), 2u);
  tiles.Show(strokes, index, view, 1);
  tiles.Tile(1, 0);
  EXPECT_EQ(tiles.TilesDrawn(), 2u);
  // Only the last argument differs, yet the tiles are dropped, and the count restarts from the one
  // tile drawn after this call.
  tiles.Show(strokes, index, view, 2);  // prepared again
  tiles.Tile(1, 0);
  EXPECT_EQ(tiles.TilesDrawn(), 1u);
  // Changing only the view's zoom also drops the tiles.
  tiles.Show(strokes, index, VectorView{20, 120}, 2);
  tiles.Tile(1, 0);
  EXPECT_EQ(tiles.TilesDrawn(), 1u);
  // Far more tiles than are kept: the oldest go, and memory stays bounded.
  for (int64_t t = 0; t < static_cast<int64_t>(kMaxKeptTiles) + 100; ++t) tiles.Tile(t, 3);
  // The bound is one bit per pixel for kMaxKeptTiles tiles, divided by 8 to give bytes.
  EXPECT_LE(tiles.MemoryBytes(), kMaxKeptTiles * kStrokeTileSize * kStrokeTileSize / 8);
}

// The sample marker and a marker written by a CAD program, prepared as the preview shows
// them.
TEST(StrokeTilesTest, RealDrawingsLookTheSameThroughTheIndex) {
  std::vector<std::filesystem::path> files = {test::SourceDir() / "samples" / "shirt-marker.plt"};
  // The file written by a CAD program is checked only when a corpus folder exists.
  if (!test::CorpusDir().empty()) files.push_back(test::CorpusDir() / "aristo_ARISTO.PLT");
  test::TempDir dir;
  VirtualClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  COrvixD4ServerDoc document({clock, glyphs, prompt}, dir.path() / "config.ini");
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const DrawingPreparation measured = document.MeasureFile(file.string());
    ASSERT_TRUE(measured.placed) << measured.error;
    const PlotDrawing& drawing = measured.placed->drawing;
    StrokeIndex index;
    index.Build(drawing.segments);
    StrokeTiles tiles;
    for (const int zoom : {20, 100, 500}) {
      // MakeVectorView can refuse, so the test asserts that a view was returned before using it.
      const auto view = MakeVectorView(drawing.extents.maxY, 800, zoom);
      ASSERT_TRUE(view.has_value());
      tiles.Show(drawing.segments, index, *view, 1);
      ExpectTilesEqualEveryStroke(tiles, drawing.segments, *view, {0, 0, 1255, 775});
    }
  }
}

}  // namespace
}  // namespace jetdesk
