#include "display/StrokeTiles.h"

#include <algorithm>
#include <vector>

namespace jetdesk {
namespace {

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
  if (segments_ == &segments && index_ == &index && version_ == version &&
      view_.zoom == view.zoom && view_.unitsPerPixel == view.unitsPerPixel) {
    return;
  }
  kept_.clear();
  segments_ = &segments;
  index_ = &index;
  view_ = view;
  version_ = version;
  tilesDrawn_ = 0;
}

void StrokeTiles::Clear() {
  kept_.clear();
  segments_ = nullptr;
  index_ = nullptr;
  tilesDrawn_ = 0;
}

const StrokeTile& StrokeTiles::Tile(int64_t tx, int64_t ty) {
  const PixelRect area{tx * kStrokeTileSize, ty * kStrokeTileSize, (tx + 1) * kStrokeTileSize,
                       (ty + 1) * kStrokeTileSize};
  if (segments_ == nullptr) {
    empty_.Reset(area);
    return empty_;
  }
  const uint64_t key = TileKey(tx, ty);
  auto found = kept_.find(key);
  if (found == kept_.end()) {
    if (kept_.size() >= kMaxKeptTiles) DropLeastUsed();
    found = kept_.emplace(key, Kept{}).first;
    found->second.tile.Reset(area);
    Draw(found->second.tile);
    ++tilesDrawn_;
  }
  found->second.lastUse = ++uses_;
  return found->second.tile;
}

void StrokeTiles::Draw(StrokeTile& tile) const {
  const SegmentList& segments = *segments_;
  index_->ForEachNear(UnitsOf(tile.area, view_), [&](uint32_t i) {
    const PlotSegment& s = segments[i];
    const PixelPoint a{view_.Pixel(s.x1), view_.Pixel(s.y1)};
    const PixelPoint b{view_.Pixel(s.x2), view_.Pixel(s.y2)};
    // Most strokes of a marker seen whole are shorter than a pixel.
    if (a.x == b.x && a.y == b.y) {
      tile.Set(a.x, a.y);
    } else {
      DrawLine(tile, a, b);
    }
  });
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
