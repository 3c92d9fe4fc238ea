/*
 * Draws each toolbar picture by command id, antialiased, into a transparent 24-pixel square, and
 * draws the program's icon the same way. Small helpers draw the shared pieces: a page outline, a
 * plus or minus sign at its lower right, and a magnifying glass. The pen a helper sets stays set
 * for whatever the caller draws next. An id without a drawing gets a null icon.
 */
#include "shell/ToolbarPictures.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace jetdesk {
namespace {

// All coordinates below are laid out on this 24 by 24 grid.
constexpr int kSide = 24;           // drawn size, px
const QColor kInk(30, 60, 120);     // outlines
const QColor kAccent(200, 60, 40);  // crosses and minus signs
const QColor kGo(40, 140, 60);      // plus signs and starts

void Page(QPainter& p) {
  p.setBrush(Qt::white);
  p.drawPolygon(
      QPolygonF({QPointF(5, 2), QPointF(15, 2), QPointF(19, 6), QPointF(19, 22), QPointF(5, 22)}));
}

// The pen set here stays active, so the bar that the copies cases draw after this call takes the
// sign's colour and its 3-pixel width.
void Sign(QPainter& p, bool plus, const QColor& colour) {
  p.setPen(QPen(colour, 3));
  p.drawLine(QPointF(12, 17), QPointF(22, 17));
  if (plus) p.drawLine(QPointF(17, 12), QPointF(17, 22));
}

// With no brush, the lens is an open ring drawn in the caller's pen; the handle and the sign then
// set their own pens.
void Magnifier(QPainter& p, bool plus) {
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(10, 10), 7, 7);
  p.setPen(QPen(kInk, 3));
  p.drawLine(QPointF(15, 15), QPointF(22, 22));
  p.setPen(QPen(kInk, 2));
  p.drawLine(QPointF(6, 10), QPointF(14, 10));
  if (plus) p.drawLine(QPointF(10, 6), QPointF(10, 14));
}

}  // namespace

QIcon ToolbarIcon(int command) {
  QPixmap pixmap(kSide, kSide);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // This is the default outline pen for every case that does not set its own.
  p.setPen(QPen(kInk, 2));
  switch (command) {
    case 57601:  // add files
      Page(p);
      Sign(p, true, kGo);
      break;
    case 32771:  // print
      p.setBrush(kGo);
      p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(20, 12), QPointF(6, 20)}));
      break;
    case 32772:  // cancel printing
      p.setPen(QPen(kAccent, 3));
      p.drawLine(QPointF(5, 5), QPointF(19, 19));
      p.drawLine(QPointF(19, 5), QPointF(5, 19));
      break;
    case 32824:  // settings: a sliders panel
      p.drawLine(QPointF(4, 7), QPointF(20, 7));
      p.drawLine(QPointF(4, 17), QPointF(20, 17));
      p.setBrush(kInk);
      p.drawRect(QRectF(13, 4, 4, 6));
      p.drawRect(QRectF(7, 14, 4, 6));
      break;
    case 32808:  // zoom in
      Magnifier(p, true);
      break;
    case 121:  // zoom out
      Magnifier(p, false);
      break;
    case 32825:  // whole drawing
      p.drawRect(QRectF(3, 3, 18, 18));
      p.drawRect(QRectF(8, 8, 8, 8));
      break;
    case 32785:  // copies + 1
      Page(p);
      Sign(p, true, kGo);
      p.drawLine(QPointF(8, 7), QPointF(14, 7));
      break;
    case 32786:  // copies - 1
      Page(p);
      Sign(p, false, kAccent);
      p.drawLine(QPointF(8, 7), QPointF(14, 7));
      break;
    case 32816:  // print preview
      Page(p);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(12, 12), 4, 4);
      break;
    case 32831:  // keypad
      // This lays out three rows and three columns of 5-pixel keys on a 7-pixel pitch: they start
      // at 3, 10 and 17, and the last ends at 22.
      for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
          p.drawRect(QRectF(3 + 7 * column, 3 + 7 * row, 5, 5));
      }
      break;
    case 57664:  // about
      p.drawEllipse(QPointF(12, 12), 10, 10);
      // The mark is centred in the whole square, in the current pen and the painter's default
      // font.
      p.drawText(QRectF(0, 0, kSide, kSide), Qt::AlignCenter, "?");
      break;
    default:
      // An unknown id returns before the pixmap is used, so no blank picture is handed out.
      return QIcon();
  }
  return QIcon(pixmap);
}

QIcon ProgramIcon() {
  QPixmap pixmap(kSide, kSide);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kInk, 2));
  p.setBrush(QColor(230, 240, 255));
  p.drawRect(QRectF(2, 6, 20, 12));
  p.setBrush(kInk);
  p.drawRect(QRectF(6, 9, 5, 6));
  return QIcon(pixmap);
}

}  // namespace jetdesk
