#include "display/StrokeIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace jetdesk {
namespace {

// Strokes per cell of the finest level, on average over the drawing's area.
constexpr double kStrokesPerCell = 2.0;
// Cells of one level at the most, whatever the drawing's shape.
constexpr double kMaxCellsPerLevel = 1 << 22;
// Each level's cells are this many times as wide as the level's below.
constexpr double kLevelGrowth = 4.0;

// The cell a coordinate falls in, clamped to the grid; `offset` is plot units from the
// grid's edge.
int64_t CellIndex(double offset, double cell, int64_t cells) {
  const double index = std::floor(offset / cell);
  return static_cast<int64_t>(std::clamp(index, 0.0, static_cast<double>(cells - 1)));
}

}  // namespace

void StrokeIndex::Build(const SegmentList& segments) {
  Start(segments);
  Continue(segments, std::numeric_limits<size_t>::max());
}

void StrokeIndex::Start(const SegmentList& segments) {
  levels_.clear();
  bounds_ = {};
  // Freed, not kept: the index of the drawing before must not sit beside the new one.
  std::vector<uint32_t>().swap(cellStart_);
  std::vector<uint32_t>().swap(ids_);
  next_ = 0;
  if (segments.empty() || segments.size() >= std::numeric_limits<uint32_t>::max()) {
    step_ = Step::kReady;
    return;
  }
  const PlotSegment& first = segments.front();
  bounds_ = {first.x1, first.y1, first.x1, first.y1};
  step_ = Step::kBounds;
}

bool StrokeIndex::Continue(const SegmentList& segments, size_t strokes) {
  const size_t total = segments.size();
  while (step_ != Step::kReady && strokes > 0) {
    const size_t end = next_ + std::min(strokes, total - next_);
    strokes -= end - next_;
    switch (step_) {
      case Step::kBounds:
        for (size_t i = next_; i < end; ++i) {
          const PlotSegment& s = segments[i];
          bounds_.minX = std::min({bounds_.minX, s.x1, s.x2});
          bounds_.maxX = std::max({bounds_.maxX, s.x1, s.x2});
          bounds_.minY = std::min({bounds_.minY, s.y1, s.y2});
          bounds_.maxY = std::max({bounds_.maxY, s.y1, s.y2});
        }
        break;
      case Step::kCount:
        for (size_t i = next_; i < end; ++i) ++cellStart_[CellOfStroke(segments[i]) + 1];
        break;
      case Step::kPlace:
        for (size_t i = next_; i < end; ++i) {
          ids_[cellStart_[CellOfStroke(segments[i])]++] = static_cast<uint32_t>(i);
        }
        break;
      case Step::kReady:
        break;
    }
    next_ = end;
    if (next_ < total) continue;
    next_ = 0;
    if (step_ == Step::kBounds) {
      MakeLevels(total);
      step_ = Step::kCount;
    } else if (step_ == Step::kCount) {
      CountsToStarts();
      ids_.resize(total);
      step_ = Step::kPlace;
    } else {
      EndsToStarts();
      step_ = Step::kReady;
    }
  }
  return Ready();
}

void StrokeIndex::MakeLevels(size_t strokes) {
  const Extents& extents = bounds_;
  originX_ = extents.minX;
  originY_ = extents.minY;
  const double width = std::max(double{extents.maxX} - double{extents.minX}, 1.0);
  const double height = std::max(double{extents.maxY} - double{extents.minY}, 1.0);
  const auto count = static_cast<double>(strokes);
  double cell = std::max(1.0, std::sqrt(width * height * kStrokesPerCell / count));
  const auto cellsAcross = [&](double size) { return std::floor(width / size) + 1; };
  const auto cellsDown = [&](double size) { return std::floor(height / size) + 1; };
  while (cellsAcross(cell) * cellsDown(cell) > std::max(count, kMaxCellsPerLevel)) cell *= 2;

  size_t cells = 0;
  for (;;) {
    Level level;
    level.cell = cell;
    level.columns = static_cast<int64_t>(cellsAcross(cell));
    level.rows = static_cast<int64_t>(cellsDown(cell));
    level.firstCell = cells;
    cells += static_cast<size_t>(level.columns * level.rows);
    levels_.push_back(level);
    if (cell >= std::max(width, height)) break;
    cell *= kLevelGrowth;
  }
  cellStart_.assign(cells + 1, 0);
}

size_t StrokeIndex::CellOfStroke(const PlotSegment& s) const {
  const Level& level = levels_[static_cast<size_t>(LevelOf(s))];
  return CellOf(level, std::min(s.x1, s.x2), std::min(s.y1, s.y2));
}

void StrokeIndex::CountsToStarts() {
  // cellStart_[c + 1] holds the count of cell c; afterwards cellStart_[c] is where its
  // strokes begin.
  for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
}

void StrokeIndex::EndsToStarts() {
  // Placing advanced each cell's start to the next cell's, so they move back by one:
  // the order the cells sorted in is kept without a second array of cursors.
  std::move_backward(cellStart_.begin(), cellStart_.end() - 2, cellStart_.end() - 1);
  cellStart_.front() = 0;
}

int StrokeIndex::LevelOf(const PlotSegment& segment) const {
  const double extent = std::max(std::fabs(double{segment.x2} - double{segment.x1}),
                                 std::fabs(double{segment.y2} - double{segment.y1}));
  const int last = static_cast<int>(levels_.size()) - 1;
  for (int k = 0; k < last; ++k) {
    if (extent <= levels_[static_cast<size_t>(k)].cell) return k;
  }
  return last;
}

size_t StrokeIndex::CellOf(const Level& level, float x, float y) const {
  const int64_t column = CellIndex(double{x} - double{originX_}, level.cell, level.columns);
  const int64_t row = CellIndex(double{y} - double{originY_}, level.cell, level.rows);
  return level.firstCell + static_cast<size_t>(row * level.columns + column);
}

StrokeIndex::CellRange StrokeIndex::CellsNear(const Level& level, const Extents& box) const {
  // A stroke filed under cell c starts in it and reaches at most one cell size further,
  // so it can meet the box only from the cell before the box's first onwards.
  const auto first = [&](double from, double origin) {
    return std::floor((from - origin) / level.cell) - 1;
  };
  const auto last = [&](double to, double origin) {
    return std::floor((to - origin) / level.cell);
  };
  const double firstColumn = first(box.minX, originX_);
  const double lastColumn = last(box.maxX, originX_);
  const double firstRow = first(box.minY, originY_);
  const double lastRow = last(box.maxY, originY_);
  const auto columns = static_cast<double>(level.columns);
  const auto rows = static_cast<double>(level.rows);
  // Also rejects a box with NaN edges.
  if (!(lastColumn >= 0 && firstColumn < columns && lastRow >= 0 && firstRow < rows)) return {};
  return {static_cast<int64_t>(std::max(firstColumn, 0.0)),
          static_cast<int64_t>(std::min(lastColumn, columns - 1)),
          static_cast<int64_t>(std::max(firstRow, 0.0)),
          static_cast<int64_t>(std::min(lastRow, rows - 1))};
}

size_t StrokeIndex::MemoryBytes() const {
  return levels_.capacity() * sizeof(Level) + cellStart_.capacity() * sizeof(uint32_t) +
         ids_.capacity() * sizeof(uint32_t);
}

}  // namespace jetdesk
