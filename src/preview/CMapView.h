#pragma once
// The preview pane below the queue. For now it paints white; it already owns the zoom
// commands, so they are enabled while this pane is active.

#include <QWidget>

namespace jetdesk {

// Zoom command ids of the preview.
enum ZoomCommand : int {
  kCommandZoomIn = 32808,        // +20 %
  kCommandZoomOut = 121,         // zoom out
  kCommandZoomOutMenu = 32780,   // the menu's "-20%" item, which no pane handles
  kCommandWholeDrawing = 32825,  // the whole drawing
  kCommandZoom100 = 32778,       // 100 %
  kCommandZoom50 = 32781,        // 50 %
};

class CMapView final : public QWidget {
  Q_OBJECT

 public:
  explicit CMapView(QWidget* parent = nullptr);

  // Whether this pane carries out `command`.
  static bool Handles(int command);
  void Execute(int command);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace jetdesk
