#pragma once
// Which strokes of a drawing lie near an area, without looking at all of them: a stack of
// grids whose cells grow fourfold from level to level. A stroke is filed once, in the
// finest level whose cells are at least as large as its bounding box, under the cell of
// its box's top-left corner, so it can reach only that cell and the ones right of and
// below it. Built once per prepared drawing; four bytes per stroke and a few per cell.
// A window builds it a slice at a time between its events (Start, then Continue until
// it is ready), so a marker of millions of strokes never holds the window for long.

#include <cstdint>
#include <vector>

#include "plotfile/PlotDrawing.h"

namespace jetdesk {

class StrokeIndex {
 public:
  // Files every stroke of `segments` (which must outlive the queries). An empty list
  // gives an index that finds nothing.
  void Build(const SegmentList& segments);
  // Starts filing `segments` afresh, the way Build does; until Continue reports it ready
  // the index finds nothing and is empty.
  void Start(const SegmentList& segments);
  // Goes on filing the strokes given to Start (the same list, unchanged since), about
  // `strokes` of them; true once the index is ready.
  bool Continue(const SegmentList& segments, size_t strokes);
  // Every stroke given to Start is filed and can be found.
  bool Ready() const { return step_ == Step::kReady; }

  // Calls visit(index) for every stroke whose bounding box may meet `box` (plot units),
  // each once; some that do not meet it are among them.
  template <typename Visit>
  void ForEachNear(const Extents& box, Visit&& visit) const;

  // Strokes filed; 0 until ready.
  size_t Size() const { return Ready() ? ids_.size() : 0; }
  // The bounding box of every stroke filed, plot units; all 0 for none or until ready.
  const Extents& Bounds() const { return Ready() ? bounds_ : kNoBounds; }
  // Bytes the index holds.
  size_t MemoryBytes() const;

 private:
  struct Level {
    double cell = 1;       // cell size, plot units
    int64_t columns = 0;   // cells across
    int64_t rows = 0;      // cells down
    size_t firstCell = 0;  // index of this level's first cell in cellStart_
  };
  // The cells of `level` a box from (minX, minY) to (maxX, maxY) can touch strokes of.
  struct CellRange {
    int64_t firstColumn = 0;  // cells
    int64_t lastColumn = -1;  // cells, inclusive
    int64_t firstRow = 0;     // cells
    int64_t lastRow = -1;     // cells, inclusive
  };
  // Where a build stands; each step passes over the strokes once.
  enum class Step {
    kBounds,  // widening bounds_ over the strokes
    kCount,   // counting the strokes of every cell into cellStart_
    kPlace,   // placing each stroke's index at its cell's next free entry of ids_
    kReady,   // done
  };
  static constexpr Extents kNoBounds{};

  CellRange CellsNear(const Level& level, const Extents& box) const;
  // The levels and cells for the strokes' bounds_, and the counts cleared.
  void MakeLevels(size_t strokes);
  // The cell a stroke is filed under, over every level.
  size_t CellOfStroke(const PlotSegment& segment) const;
  // Between the steps: counts into starts, starts back from the ends placing left.
  void CountsToStarts();
  void EndsToStarts();
  int LevelOf(const PlotSegment& segment) const;
  size_t CellOf(const Level& level, float x, float y) const;

  std::vector<Level> levels_;        // finest first
  std::vector<uint32_t> cellStart_;  // per cell of every level, its first entry in ids_;
                                     // one more at the end
  std::vector<uint32_t> ids_;        // stroke indices, grouped by cell
  Extents bounds_;                   // of every stroke filed, plot units
  float originX_ = 0;                // left edge of every grid, plot units
  float originY_ = 0;                // top edge of every grid, plot units
  Step step_ = Step::kReady;         // how far the build is
  size_t next_ = 0;                  // the next stroke the current step looks at
};

template <typename Visit>
void StrokeIndex::ForEachNear(const Extents& box, Visit&& visit) const {
  if (!Ready()) return;
  for (const Level& level : levels_) {
    const CellRange range = CellsNear(level, box);
    for (int64_t row = range.firstRow; row <= range.lastRow; ++row) {
      const size_t rowCell = level.firstCell + static_cast<size_t>(row * level.columns);
      const uint32_t begin = cellStart_[rowCell + static_cast<size_t>(range.firstColumn)];
      const uint32_t end = cellStart_[rowCell + static_cast<size_t>(range.lastColumn) + 1];
      for (uint32_t i = begin; i < end; ++i) visit(ids_[i]);
    }
  }
}

}  // namespace jetdesk
