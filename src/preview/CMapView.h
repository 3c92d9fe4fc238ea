#pragma once
// The preview pane below the queue: the selected file as drawn (mode 1), the file as it
// will print with the band under way or the start line (mode 5), and the frame sent last
// (mode 4); modes 0 and 2 show white paper. Everything it shows is read from the document
// and the print service when it paints; the pictures themselves come from the display
// library, so this pane only scrolls, zooms and puts them on screen.

#include <QAbstractScrollArea>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <optional>

#include "display/OutputPicture.h"
#include "display/PreviewZoom.h"
#include "display/StrokeIndex.h"
#include "display/StrokeTiles.h"
#include "display/VectorView.h"

namespace jetdesk {

class COrvixD4ServerDoc;
class QueueService;
struct PlacedDrawing;

// Zoom command ids of the preview.
enum ZoomCommand : int {
  kCommandZoomIn = 32808,        // +20 %
  kCommandZoomOut = 121,         // -20 %, the toolbar's
  kCommandZoomOutMenu = 32780,   // -20 %, the menu's
  kCommandWholeDrawing = 32825,  // the whole drawing
  kCommandZoom100 = 32778,       // 100 %
  kCommandZoom50 = 32781,        // 50 %
};

class CMapView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  CMapView(COrvixD4ServerDoc& document, QueueService& service, QWidget* parent = nullptr);

  // Whether this pane carries out `command`.
  static bool Handles(int command);
  void Execute(int command);

  // The zoom, percent.
  int Zoom() const { return zoom_; }
  // The queue changed what the preview shows; `zoomReset` sets 100 % again.
  void PreviewChanged(bool zoomReset);
  // Any thread: a frame was prepared. Repaints once on this pane's thread, however many
  // frames come before it gets there.
  void FramePrepared();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // The drawing mode 1 or 5 shows, when the mode shows one and it is ready.
  const PlacedDrawing* ShownDrawing() const;
  // The scale of the shown drawing in the pane; none without one.
  std::optional<VectorView> ShownView() const;
  void SetZoom(int zoom);
  void UpdateScrollBars();
  void ScrollStartLineIntoSight();
  // Takes the frame sent last when it is newer than the one decoded.
  void FollowSentFrame();
  void PaintDrawing(QPainter& painter, const QRect& exposed);
  // Follows the shown drawing with the stroke index: starts it afresh for a drawing it has
  // not seen, frees it when nothing is shown.
  void FollowShownDrawing(const PlacedDrawing* shown);
  // Files the next slice of strokes into the index, then gives the window back; the
  // strokes are painted once it is ready.
  void ContinueIndex();
  void PaintBandOrStartLine(QPainter& painter, const PlacedDrawing& shown, const VectorView& view,
                            const ScrollSize& scroll);
  void PaintOutputFrame(QPainter& painter, const QRect& exposed);
  // The top left of the viewport in the scroll area, pixels.
  QPoint ScrollOffset() const;
  bool JobPrinting() const;

  COrvixD4ServerDoc& document_;  // drawings, display mode, job geometry
  QueueService& service_;        // the band cursor, busy, the frame sent last
  int zoom_ = kZoomDefault;      // percent
  StrokeIndex index_;            // over the shown drawing's strokes, built in slices
  QTimer indexTimer_;            // runs ContinueIndex while the index is not ready
  const PlacedDrawing* indexedDrawing_ = nullptr;  // the drawing the index was built for
  uint64_t indexVersion_ = 0;                      // the preview's version then
  StrokeTiles tiles_;                              // the shown strokes at the zoom
  OutputPicture output_;                           // the frame sent last, decoded
  uint64_t outputFrames_ = 0;                      // the snapshot's frame count when decoded
  int shownMode_ = 0;                              // the display mode the scroll bars are set for
  std::atomic<bool> repaintQueued_{false};         // a frame's repaint is on its way
};

}  // namespace jetdesk
