/*
 * Draws each keypad picture on a 32-pixel transparent pixmap in one ink colour with antialiasing,
 * one switch case per KeyPicture, and wraps the pixmap in a QIcon. All four arrows are one
 * triangle rotated about the pixmap's centre.
 */
#include "keypad/KeyPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace jetdesk {
namespace {

constexpr int kPictureSide = 32;  // drawn size, px
const QColor kInk(40, 70, 130);   // the keys' drawing colour

// A solid triangle pointing up, turned by `degrees`.
void Arrow(QPainter& painter, qreal degrees) {
  // save and restore keep this arrow's translation and rotation from reaching anything drawn later
  // with the same painter.
  painter.save();
  // Moving the origin to the centre, (16,16), makes the rotation turn the triangle in place.
  painter.translate(kPictureSide / 2.0, kPictureSide / 2.0);
  painter.rotate(degrees);
  // The tip is 11 px above the centre and the base 6 px below it; because Qt's y grows downward, a
  // 90-degree rotation turns the tip to the right.
  painter.drawPolygon(QPolygonF({QPointF(0, -11), QPointF(11, 6), QPointF(-11, 6)}));
  painter.restore();
}

}  // namespace

QIcon KeyIcon(int picture) {
  QPixmap pixmap(kPictureSide, kPictureSide);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kInk, 2));
  painter.setBrush(kInk);
  switch (picture) {
    case kPictureUp:
      Arrow(painter, 0);
      break;
    case kPictureRight:
      Arrow(painter, 90);
      break;
    case kPictureDown:
      Arrow(painter, 180);
      break;
    case kPictureLeft:
      Arrow(painter, 270);
      break;
    case kPictureCentre:
      painter.drawEllipse(QPointF(16, 16), 8, 8);
      break;
    case kPictureFeed:  // two chevrons down
      // The chevrons are open polylines, so the fill is turned off and only the 2 px pen shows.
      painter.setBrush(Qt::NoBrush);
      painter.drawPolyline(QPolygonF({QPointF(7, 7), QPointF(16, 15), QPointF(25, 7)}));
      painter.drawPolyline(QPolygonF({QPointF(7, 17), QPointF(16, 25), QPointF(25, 17)}));
      break;
    case kPictureHome:  // a house
      painter.drawPolygon(QPolygonF({QPointF(16, 5), QPointF(28, 16), QPointF(4, 16)}));
      // The house body hangs from the roof's base line at y 16 down to y 27, under the apex at
      // (16,5).
      painter.drawRect(QRectF(9, 16, 14, 11));
      break;
    case kPictureToggleOn:  // filled square in a frame
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRectF(5, 5, 22, 22));
      // The ink brush is set again so the inner 12 px square is filled inside the empty frame.
      painter.setBrush(kInk);
      painter.drawRect(QRectF(10, 10, 12, 12));
      break;
    case kPictureToggleOff:  // empty frame
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRectF(5, 5, 22, 22));
      break;
    default:
      // An unknown id returns a null icon rather than an empty transparent picture.
      return QIcon();
  }
  return QIcon(pixmap);
}

}  // namespace jetdesk
