/*
 * Wraps the display library's pixel buffers in QImage objects and draws them into the exposed part
 * of a viewport, converting between scroll-area and viewport coordinates with the scroll offset.
 */
#include "preview/PreviewPainting.h"

#include <QImage>
#include <algorithm>
#include <vector>

namespace jetdesk {
namespace {

// The inks of the output picture, by OutputInk.
const QList<QRgb> kOutputInks = {qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 0),
                                 qRgb(0, 0, 255)};
// Stroke tiles: clear bits let the paper and the band show through, set bits are black.
const QList<QRgb> kStrokeInks = {qRgba(0, 0, 0, 0), qRgba(0, 0, 0, 255)};

}  // namespace

QRect ToViewport(const PixelRect& rect, QPoint offset) {
  // The right and bottom edges of a PixelRect are exclusive, so their differences are the width
  // and height.
  return QRect(static_cast<int>(rect.left - offset.x()), static_cast<int>(rect.top - offset.y()),
               static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
}

void PaintStrokeTiles(QPainter& painter, StrokeTiles& tiles, const QRect& exposed, QPoint offset) {
  const QRect area = exposed.translated(offset);
  // The exposed pixels are moved into scroll-area coordinates and divided into tile indices;
  // QRect's right and bottom are inclusive, so the last partly exposed tile is included. With a
  // tile size of 256, x from 300 to 700 gives columns 1 to 2.
  const int64_t firstColumn = std::max(area.left(), 0) / kStrokeTileSize;
  const int64_t lastColumn = std::max(area.right(), 0) / kStrokeTileSize;
  const int64_t firstRow = std::max(area.top(), 0) / kStrokeTileSize;
  const int64_t lastRow = std::max(area.bottom(), 0) / kStrokeTileSize;
  // Tiles are prepared for the whole range before any of them is read.
  tiles.Prepare(firstColumn, lastColumn, firstRow, lastRow);
  for (int64_t ty = firstRow; ty <= lastRow; ++ty) {
    for (int64_t tx = firstColumn; tx <= lastColumn; ++tx) {
      const StrokeTile& tile = tiles.Tile(tx, ty);
      // The image points at the tile's bits without copying them; MonoLSB reads one bit per pixel,
      // lowest bit first, using the tile's own stride.
      QImage image(tile.bits.data(), static_cast<int>(tile.area.right - tile.area.left),
                   static_cast<int>(tile.area.bottom - tile.area.top),
                   static_cast<qsizetype>(tile.stride), QImage::Format_MonoLSB);
      image.setColorTable(kStrokeInks);
      painter.drawImage(ToViewport(tile.area, offset).topLeft(), image);
    }
  }
}

void PaintOutputPicture(QPainter& painter, const OutputPicture& picture, const QRect& exposed,
                        QPoint offset) {
  const QRect area = exposed.translated(offset);
  // The part ends one past QRect's inclusive right and bottom edges.
  const PixelRect part{area.left(), area.top(), int64_t{area.right()} + 1,
                       int64_t{area.bottom()} + 1};
  std::vector<uint8_t> pixels;
  PaintOutput(picture, part, pixels);
  // One byte per pixel, each an ink index into kOutputInks, in rows of exactly the area's width;
  // the image is drawn at the exposed corner because the part already starts at the scroll offset.
  QImage image(pixels.data(), area.width(), area.height(), area.width(), QImage::Format_Indexed8);
  image.setColorTable(kOutputInks);
  painter.drawImage(exposed.topLeft(), image);
}

}  // namespace jetdesk
