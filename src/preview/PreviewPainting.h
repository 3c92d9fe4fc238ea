#pragma once
// Putting the display library's pictures on screen: the stroke tiles and the output
// picture, painted into the part of a viewport that needs it.

#include <QPainter>
#include <QPoint>
#include <QRect>

#include "display/OutputPicture.h"
#include "display/StrokeTiles.h"

namespace jetdesk {

// Paints the strokes of `tiles` that fall in `exposed` (viewport pixels), the viewport's
// top left being `offset` in the scroll area; clear pixels let what is below show.
void PaintStrokeTiles(QPainter& painter, StrokeTiles& tiles, const QRect& exposed, QPoint offset);

// Paints the part of `picture` that falls in `exposed`, as PaintStrokeTiles places it.
void PaintOutputPicture(QPainter& painter, const OutputPicture& picture, const QRect& exposed,
                        QPoint offset);

// A rectangle of the scroll area in viewport pixels.
QRect ToViewport(const PixelRect& rect, QPoint offset);

}  // namespace jetdesk
