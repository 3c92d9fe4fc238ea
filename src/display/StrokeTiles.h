#pragma once
// The strokes of a drawing at one zoom, drawn tile by tile as the preview needs them and
// kept: scrolling back, repainting the band rectangle of a running job or uncovering the
// window draws no stroke twice. Only the strokes the index finds near a tile are drawn
// into it.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "display/PixelTable.h"
#include "display/StrokeIndex.h"
#include "display/StrokeTile.h"
#include "display/VectorView.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// Width and height of a tile, pixels.
inline constexpr int64_t kStrokeTileSize = 256;
// Tiles kept at the most (8 KiB each); the longest unused go first.
inline constexpr size_t kMaxKeptTiles = 2048;

class StrokeTiles {
 public:
  // Draws `segments` (found through `index`, built over them) at `view` from now on.
  // Tiles already drawn are kept when nothing changed, else dropped; `version` tells a
  // drawing prepared again from the one before. Both must outlive the next change. An
  // index still being built is passed by: every stroke is read until it is ready.
  void Show(const SegmentList& segments, const StrokeIndex& index, const VectorView& view,
            uint64_t version);
  // Drops every tile and forgets the drawing.
  void Clear();

  // The tile of column `tx` and row `ty` (each kStrokeTileSize pixels), drawn now if it
  // is not kept. An empty tile without a drawing.
  const StrokeTile& Tile(int64_t tx, int64_t ty);
  // Draws every tile of the columns and rows given (inclusive) that is not kept, in one
  // pass over the strokes near them: a whole window of tiles costs little more than one.
  void Prepare(int64_t firstColumn, int64_t lastColumn, int64_t firstRow, int64_t lastRow);

  // Tiles drawn since the last Show that changed something, for tests and figures.
  uint64_t TilesDrawn() const { return tilesDrawn_; }
  // Bytes the kept tiles hold.
  size_t MemoryBytes() const;

 private:
  struct Kept {
    StrokeTile tile;   // the pixels
    uint64_t lastUse;  // use counter when last asked for
  };
  // Draws the strokes near `area` into the tiles of `grid`, which covers the tile
  // columns and rows from (firstColumn, firstRow), `columns` across; null entries are
  // left alone.
  void Draw(const PixelRect& area, const std::vector<StrokeTile*>& grid, int64_t firstColumn,
            int64_t firstRow, int64_t columns) const;
  StrokeTile& NewTile(int64_t tx, int64_t ty);
  void DropLeastUsed();

  const SegmentList* segments_ = nullptr;    // the drawing's strokes; null before Show
  const StrokeIndex* index_ = nullptr;       // the index over them
  VectorView view_;                          // scale and zoom the tiles are drawn at
  PixelTable pixels_;                        // pixels of the drawing's units at view_
  uint64_t version_ = 0;                     // the drawing's version the tiles show
  size_t indexed_ = 0;                       // strokes the index held at the last Show
  std::unordered_map<uint64_t, Kept> kept_;  // by tile position
  uint64_t uses_ = 0;                        // tile requests so far
  uint64_t tilesDrawn_ = 0;                  // tiles drawn since the last change
  StrokeTile empty_;                         // handed out without a drawing
};

// Draws every stroke of `segments` into `tile`, one after the other: what the tiles must
// equal, and the measure of what the index saves.
void DrawEveryStroke(StrokeTile& tile, const SegmentList& segments, const VectorView& view);

}  // namespace jetdesk
