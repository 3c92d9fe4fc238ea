/*
 * Shows the document's current preview in a scrolling pane and keeps three derived things in step
 * with it: a stroke index over the shown drawing, the stroke tiles painted from that index, and
 * the frame sent last, decoded. Preview changes, zoom commands and resizes recompute the scroll
 * ranges, and every paint reads the document and the print service afresh. The index is built in
 * timed slices on the pane's own thread, driven by a zero-delay single-shot timer. Strokes are
 * painted only once the index is ready, while the paper, band or start line show at once. Frames
 * prepared on other threads reach the pane as one queued repaint.
 */
#include "preview/CMapView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <limits>

#include "display/PreviewZoom.h"
#include "document/COrvixD4ServerDoc.h"
#include "preview/PreviewPainting.h"
#include "queue/QueueService.h"
#include "widgets/WaitCursor.h"

namespace jetdesk {
namespace {

// The band rectangle: light grey with a thin dark-red outline.
const QColor kBandFill(192, 192, 192);
const QColor kBandOutline(160, 0, 0);

// Time the index takes of the window's thread at a stretch, and strokes filed between
// looks at the clock: a slice leaves the window free to paint and answer in between.
constexpr std::chrono::milliseconds kIndexSlice{20};
constexpr size_t kIndexStrokesPerLook = 1 << 14;

// Scroll ranges are ints; a drawing zoomed far enough to pass them scrolls to their end.
int ScrollRange(int64_t size, int page) {
  // The range is the content size minus one page, never below zero and capped at half the int
  // maximum: 5000 pixels of content in an 800-pixel page scroll from 0 to 4200, while 500 pixels
  // do not scroll at all.
  return static_cast<int>(std::clamp<int64_t>(size - page, 0, std::numeric_limits<int>::max() / 2));
}

}  // namespace

CMapView::CMapView(COrvixD4ServerDoc& document, QueueService& service, QWidget* parent)
    : QAbstractScrollArea(parent), document_(document), service_(service) {
  setObjectName("CMapView");
  setFocusPolicy(Qt::ClickFocus);
  viewport()->setAutoFillBackground(false);
  // Single shot: ContinueIndex re-arms the timer itself while work remains, so the timer stops on
  // its own once the index is done.
  indexTimer_.setSingleShot(true);
  connect(&indexTimer_, &QTimer::timeout, this, &CMapView::ContinueIndex);
  UpdateScrollBars();
}

bool CMapView::Handles(int command) {
  switch (command) {
    case kCommandZoomIn:
    case kCommandZoomOut:
    case kCommandZoomOutMenu:
    case kCommandWholeDrawing:
    case kCommandZoom100:
    case kCommandZoom50:
      return true;
    default:
      return false;
  }
}

void CMapView::Execute(int command) {
  switch (command) {
    case kCommandZoomIn:
      SetZoom(SteppedZoom(zoom_, kZoomStep));
      break;
    case kCommandZoomOut:
    case kCommandZoomOutMenu:
      SetZoom(SteppedZoom(zoom_, -kZoomStep));
      break;
    case kCommandZoom100:
      SetZoom(kZoomDefault);
      break;
    case kCommandZoom50:
      SetZoom(kZoomHalf);
      break;
    case kCommandWholeDrawing:
      if (const PlacedDrawing* shown = ShownDrawing()) {
        const Extents& e = shown->drawing.extents;
        const QSize client = viewport()->size();
        // Fits the drawing's far corner (maxX, maxY) into the client area; when WindowRatioZoom
        // gives no zoom, the zoom stays as it was.
        if (auto zoom = WindowRatioZoom(e.maxX, e.maxY, client.width(), client.height())) {
          SetZoom(*zoom);
        }
      }
      break;
    default:
      // Commands this pane does not handle return without a repaint.
      return;
  }
  viewport()->update();
}

void CMapView::PreviewChanged(bool zoomReset) {
  // A reset zoom must be in place before the scroll bars are recomputed below.
  if (zoomReset) zoom_ = kZoomDefault;
  if (document_.preview.mode != shownMode_) {
    // Another kind of picture starts at its top left.
    shownMode_ = document_.preview.mode;
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
  }
  // Starts a fresh index for a new drawing or version, or frees the index when nothing is shown,
  // before the scroll bars and the start line are worked out.
  FollowShownDrawing(ShownDrawing());
  UpdateScrollBars();
  ScrollStartLineIntoSight();
  viewport()->update();
}

void CMapView::FramePrepared() {
  // exchange returns the previous value, so a frame that arrives while a repaint is already queued
  // rides on that repaint: three frames before the pane's thread runs give one queued call.
  if (repaintQueued_.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // The flag is cleared before repainting, so a frame arriving during the repaint queues one
        // more repaint rather than being missed.
        repaintQueued_ = false;
        // In output view the scroll bars are recomputed, which also decodes the new frame through
        // FollowSentFrame.
        if (document_.preview.mode == kOutputView) UpdateScrollBars();
        viewport()->update();
      },
      Qt::QueuedConnection);
}

void CMapView::SetZoom(int zoom) {
  // Callers repaint; SetZoom only resizes the scroll bars and keeps the start line in sight.
  zoom_ = zoom;
  UpdateScrollBars();
  ScrollStartLineIntoSight();
}

const PlacedDrawing* CMapView::ShownDrawing() const {
  const PreviewState& preview = document_.preview;
  // Within drawing and print preview the pointer is still null while no drawing is ready.
  if (preview.mode != kDrawingView && preview.mode != kPrintPreview) return nullptr;
  return preview.shown.get();
}

std::optional<VectorView> CMapView::ShownView() const {
  const PlacedDrawing* shown = ShownDrawing();
  if (shown == nullptr) return std::nullopt;
  return MakeVectorView(shown->drawing.extents.maxY, viewport()->height(), zoom_);
}

bool CMapView::JobPrinting() const {
  // Both must hold: the document's flag, and the service having taken the job.
  return document_.preview.jobPrinting && service_.JobHandedOver();
}

void CMapView::UpdateScrollBars() {
  // Stays at its default when nothing is shown or no frame is decoded.
  ScrollSize size;
  const QSize client = viewport()->size();
  if (const auto view = ShownView()) {
    const Extents& e = ShownDrawing()->drawing.extents;
    size = VectorScrollSize(e.maxX, e.maxY, *view, client.width(), client.height());
  } else if (document_.preview.mode == kOutputView) {
    // A newer frame is decoded first, so the sizes match what will be painted.
    FollowSentFrame();
    if (!output_.words.empty()) size = OutputScrollSize(output_.shape);
  }
  horizontalScrollBar()->setRange(0, ScrollRange(size.width, client.width()));
  // A page step of one viewport, so a wheel step or a page click moves a full screen.
  horizontalScrollBar()->setPageStep(client.width());
  verticalScrollBar()->setRange(0, ScrollRange(size.height, client.height()));
  verticalScrollBar()->setPageStep(client.height());
}

void CMapView::ScrollStartLineIntoSight() {
  const auto view = ShownView();
  // Only the print preview of a job that is not printing scrolls to the start line; while
  // printing, the band is shown and the scroll position is kept.
  if (document_.preview.mode != kPrintPreview || !view || JobPrinting()) return;
  const int32_t start = ShownDrawing()->geometry.startUnits;
  if (start <= 0) return;
  const int64_t x = StartLineX(start, *view);
  QScrollBar* bar = horizontalScrollBar();
  // Scrolls only when x lies outside the visible span from value to value plus page step, and then
  // centres x: with page 800, value 0 and x 2000, the value becomes 1600, clamped to the bar's
  // maximum.
  if (x < bar->value() || x >= int64_t{bar->value()} + bar->pageStep()) {
    bar->setValue(
        static_cast<int>(std::clamp<int64_t>(x - bar->pageStep() / 2, 0, bar->maximum())));
  }
}

void CMapView::FollowSentFrame() {
  // Equal frame counts mean the decoded picture is current, so the copy and the decode are
  // skipped.
  const uint64_t frames = service_.printThread.sentFrame.Frames();
  if (frames == outputFrames_) return;
  outputFrames_ = frames;
  output_ = DecodeOutput(service_.printThread.sentFrame.Copy());
}

QPoint CMapView::ScrollOffset() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CMapView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void CMapView::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) return;
  // Holding the right button turns the wheel horizontal; a positive delta pages back, a negative
  // one pages forward.
  QScrollBar* bar =
      (event->buttons() & Qt::RightButton) != 0 ? horizontalScrollBar() : verticalScrollBar();
  bar->triggerAction(delta > 0 ? QAbstractSlider::SliderPageStepSub
                               : QAbstractSlider::SliderPageStepAdd);
  event->accept();
}

void CMapView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect();
  // White paper first; modes other than drawing, print preview and output show only this.
  painter.fillRect(exposed, Qt::white);
  const int mode = document_.preview.mode;
  if (mode != kDrawingView && mode != kPrintPreview && mode != kOutputView) return;
  const WaitCursor wait;
  if (mode == kOutputView) {
    PaintOutputFrame(painter, exposed);
  } else {
    PaintDrawing(painter, exposed);
  }
}

void CMapView::PaintDrawing(QPainter& painter, const QRect& exposed) {
  const PlacedDrawing* shown = ShownDrawing();
  const auto view = ShownView();
  if (shown == nullptr || !view) return;
  // Painting also follows the drawing, so a drawing that changed without a PreviewChanged call
  // still gets its index restarted.
  FollowShownDrawing(shown);
  const Extents& e = shown->drawing.extents;
  const QSize client = viewport()->size();
  const ScrollSize scroll =
      VectorScrollSize(e.maxX, e.maxY, *view, client.width(), client.height());
  // The band or start line goes under the strokes, and the clear bits of the tiles let it show
  // through.
  PaintBandOrStartLine(painter, *shown, *view, scroll);
  // Without the index every tile would read all the strokes of a marker, hundreds of
  // milliseconds; the paper and the band show at once, the strokes when it is ready.
  if (!index_.Ready()) return;
  tiles_.Show(shown->drawing.segments, index_, *view, document_.preview.version);

  PaintStrokeTiles(painter, tiles_, exposed, ScrollOffset());
}

void CMapView::FollowShownDrawing(const PlacedDrawing* shown) {
  if (shown == nullptr) {
    // Nothing was indexed, so there is nothing to free.
    if (indexedDrawing_ == nullptr) return;
    // A marker's index is tens of megabytes: nothing shown, nothing kept.
    indexTimer_.stop();
    tiles_.Clear();
    index_.Start({});
    // Forgetting the drawing makes the next drawing shown start a fresh index.
    indexedDrawing_ = nullptr;
    return;
  }
  // Same drawing at the same preview version: the index, built or being built, stays.
  if (indexedDrawing_ == shown && indexVersion_ == document_.preview.version) return;
  tiles_.Clear();
  index_.Start(shown->drawing.segments);
  indexedDrawing_ = shown;
  indexVersion_ = document_.preview.version;
  // A zero-delay timer runs the first slice on the next pass of the event loop; an index that
  // Start already finished needs no slices.
  if (!index_.Ready()) indexTimer_.start(0);
}

void CMapView::ContinueIndex() {
  const PlacedDrawing* shown = ShownDrawing();
  // The drawing changed under the index: the next paint or preview change starts again.
  if (shown != indexedDrawing_ || shown == nullptr || document_.preview.version != indexVersion_)
    return;
  // The clock is read after each batch of 16384 strokes, so a slice can overrun 20 ms by up to one
  // batch.
  const auto until = std::chrono::steady_clock::now() + kIndexSlice;
  while (!index_.Continue(shown->drawing.segments, kIndexStrokesPerLook)) {
    if (std::chrono::steady_clock::now() >= until) {
      // Gives the thread back and resumes on the next pass of the event loop.
      indexTimer_.start(0);
      return;
    }
  }
  // The index is ready: repaint so the strokes appear.
  viewport()->update();
}

void CMapView::PaintBandOrStartLine(QPainter& painter, const PlacedDrawing& shown,
                                    const VectorView& view, const ScrollSize& scroll) {
  if (document_.preview.mode != kPrintPreview) return;
  const QPoint offset = ScrollOffset();
  if (JobPrinting()) {
    const JobGeometry& job = document_.preview.jobGeometry;
    // The band's place comes from the service's band cursor, the job's bands per frame and band
    // count, and the drawing's width at this view.
    const PixelRect band = BandRect(shown.drawing.extents.maxX, view, service_.BandCursor(),
                                    job.bandsPerFrame, job.bandCount, scroll);
    // An empty band paints nothing, not even the start line.
    if (band.Empty()) return;
    const QRect rect = ToViewport(band, offset);
    painter.fillRect(rect, kBandFill);
    painter.setPen(QPen(kBandOutline, 0));
    // Pen width 0 draws a one-pixel cosmetic line; shrinking the rectangle by one pixel keeps the
    // outline, which QPainter draws one pixel past the right and bottom edges, inside the filled
    // area.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
  } else if (shown.geometry.startUnits > 0) {
    painter.fillRect(ToViewport(StartLineRect(shown.geometry.startUnits, view, scroll), offset),
                     Qt::red);
  }
}

void CMapView::PaintOutputFrame(QPainter& painter, const QRect& exposed) {
  FollowSentFrame();
  // No frame is decoded yet, so the white paper stays.
  if (output_.words.empty()) return;
  PaintOutputPicture(painter, output_, exposed, ScrollOffset());
}

}  // namespace jetdesk
