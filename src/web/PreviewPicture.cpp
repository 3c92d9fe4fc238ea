/*
 * Draws a placed drawing's strokes into a one-bit tile scaled to fit both the asked width and the
 * height bound, then writes its rows to a PNG held in memory. PreviewPng first prepares the
 * drawing, placed for printing from the start position or only measured, depending on the kind
 * asked, and passes any failure back through `error`.
 */
#include "web/PreviewPicture.h"

#include <algorithm>
#include <cmath>

#include "display/StrokeTile.h"
#include "platform/PngWriter.h"

namespace jetdesk {

std::string DrawPreviewPng(const PlacedDrawing& placed, int width) {
  const Extents& extents = placed.drawing.extents;
  // Extents of at least one unit keep an empty drawing from giving a zero scale.
  const double maxX = std::max(1.0, double{extents.maxX});
  const double maxY = std::max(1.0, double{extents.maxY});
  // Plot units per pixel: the whole drawing within the width and the height bound.
  VectorView view;
  // The coarser of the two scales wins. For maxX 40000, maxY 10000 and width 801, 40000/800 = 50
  // beats 10000/2047 ≈ 4.9, so 50 units per pixel gives 801 columns and 201 rows.
  view.unitsPerPixel = std::max(maxX / (width - 1), maxY / (kMaxPreviewHeight - 1));
  const auto columns = static_cast<int64_t>(std::ceil(maxX / view.unitsPerPixel)) + 1;
  const auto rows = static_cast<int64_t>(std::ceil(maxY / view.unitsPerPixel)) + 1;
  StrokeTile tile;
  // Clamping keeps rounding from ever passing the width or the height bound.
  tile.Reset(PixelRect{0, 0, std::min<int64_t>(columns, width),
                       std::min<int64_t>(rows, kMaxPreviewHeight)});
  for (const PlotSegment& segment : placed.drawing.segments) DrawStroke(tile, segment, view);
  std::string bytes;
  PngWriter png;
  const auto pictureWidth = static_cast<uint32_t>(tile.area.right);
  const auto pictureHeight = static_cast<uint32_t>(tile.area.bottom);
  if (!png.OpenInMemory(bytes, pictureWidth, pictureHeight)) return {};
  for (int64_t y = 0; y < tile.area.bottom; ++y) {
    // Each PNG row is read from the tile's bits, offset by `stride` per row.
    if (!png.WriteRow(tile.bits.data() + y * tile.stride)) return {};
  }
  return png.Close() ? bytes : std::string();
}

std::string PreviewPng(const PreviewAsk& ask, const PrintConfig& config,
                       const PreparationServices& services, std::string& error) {
  const DrawingPreparation prepared =
      ask.kind == PreviewKind::kPrint ? PreviewFile(ask.file, ask.startCm, false, config, services)
                                      : MeasureFile(ask.file, config, services);
  if (!prepared.placed) {
    error = prepared.error;
    return {};
  }
  std::string png = DrawPreviewPng(*prepared.placed, ask.width);
  // A failure to prepare the file keeps the preparation's own error, set above.
  if (png.empty()) error = "the picture cannot be written";
  return png;
}

}  // namespace jetdesk
