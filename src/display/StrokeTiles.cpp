#include "display/StrokeTiles.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace jetdesk {
namespace {

// Past this share of the drawing's area, reading every stroke in order beats following
// the index from cell to cell.
constexpr double kScanShare = 0.5;

// The pixels of the tile of column `tx` and row `ty`.
PixelRect TileArea(int64_t tx, int64_t ty) {
  return {tx * kStrokeTileSize, ty * kStrokeTileSize, (tx + 1) * kStrokeTileSize,
          (ty + 1) * kStrokeTileSize};
}

uint64_t TileKey(int64_t tx, int64_t ty) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(tx)) << 32) | static_cast<uint32_t>(ty);
}

// The plot units whose pixels can fall in `area`: the inverse of the view's mapping,
// widened by two pixels and two units for the truncations on the way.
Extents UnitsOf(const PixelRect& area, const VectorView& view) {
  const double perPixel = view.UnitsPerZoomedPixel();
  const double margin = 2 * perPixel + 2;
  return {static_cast<float>(area.left * perPixel - margin),
          static_cast<float>(area.top * perPixel - margin),
          static_cast<float>(area.right * perPixel + margin),
          static_cast<float>(area.bottom * perPixel + margin)};
}

}  // namespace

void StrokeTiles::Show(const SegmentList& segments, const StrokeIndex& index,
                       const VectorView& view, uint64_t version) {
  const bool unchanged = segments_ == &segments && index_ == &index && version_ == version &&
                         view_.zoom == view.zoom && view_.unitsPerPixel == view.unitsPerPixel;
  if (unchanged && indexed_ == index.Size()) return;
  if (!unchanged) {
    kept_.clear();
    tilesDrawn_ = 0;
  }
  // An index that became ready since changes no pixel, so the tiles stay; only the table
  // learns the bounds it now knows.
  segments_ = &segments;
  index_ = &index;
  view_ = view;
  pixels_ = PixelTable(view);
  const Extents& bounds = index.Bounds();
  pixels_.Cover(std::min(bounds.minX, bounds.minY), std::max(bounds.maxX, bounds.maxY));
  version_ = version;
  indexed_ = index.Size();
}

void StrokeTiles::Clear() {
  kept_.clear();
  segments_ = nullptr;
  index_ = nullptr;
  tilesDrawn_ = 0;
}

const StrokeTile& StrokeTiles::Tile(int64_t tx, int64_t ty) {
  if (segments_ == nullptr) {
    empty_.Reset(TileArea(tx, ty));
    return empty_;
  }
  auto found = kept_.find(TileKey(tx, ty));
  if (found == kept_.end()) {
    Prepare(tx, tx, ty, ty);
    found = kept_.find(TileKey(tx, ty));
  }
  found->second.lastUse = ++uses_;
  return found->second.tile;
}

StrokeTile& StrokeTiles::NewTile(int64_t tx, int64_t ty) {
  Kept& kept = kept_[TileKey(tx, ty)];
  kept.tile.Reset(TileArea(tx, ty));
  kept.lastUse = ++uses_;
  return kept.tile;
}

void StrokeTiles::Prepare(int64_t firstColumn, int64_t lastColumn, int64_t firstRow,
                          int64_t lastRow) {
  if (segments_ == nullptr || lastColumn < firstColumn || lastRow < firstRow) return;
  const int64_t columns = lastColumn - firstColumn + 1;
  const auto wanted = static_cast<size_t>(columns * (lastRow - firstRow + 1));
  if (kept_.size() + wanted > kMaxKeptTiles) DropLeastUsed();
  if (kept_.size() + wanted > kMaxKeptTiles) kept_.clear();
  std::vector<StrokeTile*> grid(wanted, nullptr);
  PixelRect area{std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(),
                 std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::min()};
  for (int64_t ty = firstRow; ty <= lastRow; ++ty) {
    for (int64_t tx = firstColumn; tx <= lastColumn; ++tx) {
      if (kept_.count(TileKey(tx, ty)) != 0) continue;
      StrokeTile& tile = NewTile(tx, ty);
      grid[static_cast<size_t>((ty - firstRow) * columns + (tx - firstColumn))] = &tile;
      area = {std::min(area.left, tile.area.left), std::min(area.top, tile.area.top),
              std::max(area.right, tile.area.right), std::max(area.bottom, tile.area.bottom)};
      ++tilesDrawn_;
    }
  }
  if (!area.Empty()) Draw(area, grid, firstColumn, firstRow, columns);
}

void StrokeTiles::Draw(const PixelRect& area, const std::vector<StrokeTile*>& grid,
                       int64_t firstColumn, int64_t firstRow, int64_t columns) const {
  const SegmentList& segments = *segments_;
  const int64_t rows = static_cast<int64_t>(grid.size()) / columns;
  const auto column = [&](int64_t x) {
    return std::clamp(x / kStrokeTileSize - firstColumn, int64_t{0}, columns - 1);
  };
  const auto row = [&](int64_t y) {
    return std::clamp(y / kStrokeTileSize - firstRow, int64_t{0}, rows - 1);
  };
  const PixelTable& pixel = pixels_;
  const auto drawStroke = [&](const PlotSegment& s) {
    const PixelPoint a{pixel(s.x1), pixel(s.y1)};
    const PixelPoint b{pixel(s.x2), pixel(s.y2)};
    if (std::max(a.x, b.x) < area.left || std::min(a.x, b.x) >= area.right ||
        std::max(a.y, b.y) < area.top || std::min(a.y, b.y) >= area.bottom) {
      return;
    }
    // Most strokes of a marker seen whole are shorter than a pixel.
    if (a.x == b.x && a.y == b.y) {
      StrokeTile* tile = grid[static_cast<size_t>(row(a.y) * columns + column(a.x))];
      if (tile != nullptr) tile->Set(a.x, a.y);
      return;
    }
    for (int64_t r = row(std::min(a.y, b.y)); r <= row(std::max(a.y, b.y)); ++r) {
      for (int64_t c = column(std::min(a.x, b.x)); c <= column(std::max(a.x, b.x)); ++c) {
        StrokeTile* tile = grid[static_cast<size_t>(r * columns + c)];
        if (tile != nullptr) DrawLine(*tile, a, b);
      }
    }
  };
  // Strokes are read in the order they lie in memory when most of the drawing is wanted
  // or the index is not ready yet, through the index otherwise.
  const Extents box = UnitsOf(area, view_);
  const Extents& all = index_->Bounds();
  const auto overlap = [](float from, float to, float start, float end) {
    return std::max(0.0, double{std::min(to, end)} - double{std::max(from, start)});
  };
  const double wantedArea = overlap(box.minX, box.maxX, all.minX, all.maxX) *
                            overlap(box.minY, box.maxY, all.minY, all.maxY);
  const double drawingArea =
      (double{all.maxX} - double{all.minX}) * (double{all.maxY} - double{all.minY});
  if (!index_->Ready() || wantedArea >= kScanShare * drawingArea) {
    for (const PlotSegment& s : segments) drawStroke(s);
  } else {
    index_->ForEachNear(box, [&](uint32_t i) { drawStroke(segments[i]); });
  }
}

void StrokeTiles::DropLeastUsed() {
  // Drops the older half at once, so that a long scroll does not search on every tile.
  std::vector<uint64_t> uses;
  uses.reserve(kept_.size());
  for (const auto& [key, kept] : kept_) uses.push_back(kept.lastUse);
  const auto middle = uses.begin() + static_cast<std::ptrdiff_t>(uses.size() / 2);
  std::nth_element(uses.begin(), middle, uses.end());
  const uint64_t oldest = *middle;
  std::erase_if(kept_, [&](const auto& entry) { return entry.second.lastUse < oldest; });
}

size_t StrokeTiles::MemoryBytes() const {
  size_t bytes = 0;
  for (const auto& [key, kept] : kept_) bytes += kept.tile.bits.capacity();
  return bytes;
}

void DrawEveryStroke(StrokeTile& tile, const SegmentList& segments, const VectorView& view) {
  for (const PlotSegment& s : segments) DrawStroke(tile, s, view);
}

}  // namespace jetdesk
