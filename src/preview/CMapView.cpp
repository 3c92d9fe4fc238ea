#include "preview/CMapView.h"

#include <QPainter>

namespace jetdesk {

CMapView::CMapView(QWidget* parent) : QWidget(parent) {
  setObjectName("CMapView");
  setFocusPolicy(Qt::ClickFocus);
}

bool CMapView::Handles(int command) {
  switch (command) {
    case kCommandZoomIn:
    case kCommandZoomOut:
    case kCommandWholeDrawing:
    case kCommandZoom100:
    case kCommandZoom50:
      return true;
    default:
      return false;
  }
}

void CMapView::Execute(int /*command*/) {
  // The drawing is not shown yet, so there is nothing to zoom.
  update();
}

void CMapView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

}  // namespace jetdesk
