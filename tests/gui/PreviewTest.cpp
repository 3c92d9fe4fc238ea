// The preview pane through the real widget offscreen: pictures compared with what the
// preview's rules put where, zoom commands, the band of a running job, the start line and
// the frame sent last.

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

#include "GuiTestSupport.h"
#include "display/PreviewZoom.h"
#include "document/COrvixD4ServerDoc.h"
#include "preview/CMapView.h"
#include "queue/QueueCommands.h"
#include "queueview/CFileView.h"
#include "shell/CMainFrame.h"

namespace jetdesk::guitest {
namespace {

// Pixel of a coordinate by the rule, written out again: whole plot units, then
// zoom x (units / unitsPerPixel) / 100, truncated.
int RulePixel(float units, double unitsPerPixel, int zoom) {
  return static_cast<int>(std::trunc(zoom * (std::trunc(double{units}) / unitsPerPixel) / 100.0));
}

bool IsBlack(const QImage& image, int x, int y) {
  return image.valid(x, y) && image.pixel(x, y) == qRgb(0, 0, 0);
}

// Says "set" to the position dialog with `cm`, then closes it with Cancel.
class SetPositionOnly final : public PositionDialog {
 public:
  explicit SetPositionOnly(float cm) : cm_(cm) {}
  bool Run(float& /*cm*/, const std::function<void(float)>& setPressed) override {
    setPressed(cm_);
    return false;
  }

 private:
  float cm_;  // the position typed, centimetres
};

}  // namespace

class PreviewTest final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void drawingViewPutsEveryStrokeEndWhereTheRuleDoes() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    frame.resize(900, 700);
    fixture.AddPlotFile("a.plt");
    fixture.RunTimersAfter(kScanIntervalMs);
    CFileView& view = *frame.QueueView();
    view.SelectRow(0);
    view.Execute(kCommandDrawingView);
    SessionFixture::DeliverQueued();
    CMapView& preview = *frame.Preview();
    const COrvixD4ServerDoc& document = *fixture.session->Document();
    QCOMPARE(document.preview.mode, static_cast<int>(kDrawingView));
    QVERIFY(document.preview.shown);
    const PlotDrawing& drawing = document.preview.shown->drawing;
    QVERIFY(!drawing.segments.empty());
    for (const int zoom : {100, 50}) {
      if (zoom == 50) preview.Execute(kCommandZoom50);
      QCOMPARE(preview.Zoom(), zoom);
      const QImage image =
          preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      // Taken after the grab: showing the scroll bars may have changed the height.
      const double unitsPerPixel = double{drawing.extents.maxY} / (image.height() - 25);
      int black = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) black += IsBlack(image, x, y) ? 1 : 0;
      }
      QVERIFY(black > 0);
      for (const PlotSegment& s : drawing.segments) {
        QVERIFY(IsBlack(image, RulePixel(s.x1, unitsPerPixel, zoom),
                        RulePixel(s.y1, unitsPerPixel, zoom)));
        QVERIFY(IsBlack(image, RulePixel(s.x2, unitsPerPixel, zoom),
                        RulePixel(s.y2, unitsPerPixel, zoom)));
      }
      // Inside the square stays paper.
      const int middle = RulePixel(drawing.extents.maxY / 2, unitsPerPixel, zoom);
      QVERIFY(image.pixel(middle, middle) == qRgb(255, 255, 255));
    }

    // The wheel pages down, or right while the right button is held.
    for (int i = 0; i < 30; ++i) preview.Execute(kCommandZoomIn);
    const auto wheel = [&](Qt::MouseButtons buttons) {
      const QPointF at(10, 10);
      QWheelEvent event(at, preview.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), buttons,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(preview.viewport(), &event);
    };
    QScrollBar* down = preview.verticalScrollBar();
    QScrollBar* across = preview.horizontalScrollBar();
    QVERIFY(down->maximum() > down->pageStep() && across->maximum() > across->pageStep());
    wheel(Qt::NoButton);
    QCOMPARE(down->value(), down->pageStep());
    QCOMPARE(across->value(), 0);
    wheel(Qt::RightButton);
    QCOMPARE(across->value(), across->pageStep());
  }

  void zoomCommandsStepWithinTheirBounds() {
    SessionFixture fixture;
    QVERIFY(fixture.Start());
    CMapView& preview = *fixture.session->Frame()->Preview();
    for (int i = 0; i < 60; ++i) preview.Execute(kCommandZoomIn);
    QCOMPARE(preview.Zoom(), kZoomMax);
    preview.Execute(kCommandZoomOutMenu);
    QCOMPARE(preview.Zoom(), kZoomMax - kZoomStep);
    for (int i = 0; i < 60; ++i) preview.Execute(kCommandZoomOut);
    QCOMPARE(preview.Zoom(), kZoomMin);
    preview.Execute(kCommandZoom100);
    QCOMPARE(preview.Zoom(), 100);
    // Nothing shown: the whole-drawing zoom leaves the zoom alone.
    preview.Execute(kCommandWholeDrawing);
    QCOMPARE(preview.Zoom(), 100);
  }

  void printPreviewShowsTheBandUnderWayThenTheStartLine() {
    SessionFixture fixture({"PRINTAUTO=1"});
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    CMapView& preview = *frame.Preview();
    QVERIFY(fixture.StartHeldJob("a.plt"));
    SessionFixture::DeliverQueued();
    COrvixD4ServerDoc& document = *fixture.session->Document();
    QCOMPARE(document.preview.mode, static_cast<int>(kPrintPreview));
    // The job's first frame: its bands from the left edge, grey inside a dark-red frame.
    const JobGeometry& job = document.preview.jobGeometry;
    QVERIFY(document.preview.shown);
    const float maxX = document.preview.shown->drawing.extents.maxX;
    QImage image = preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double unitsPerPixel =
        double{document.preview.shown->drawing.extents.maxY} / (image.height() - 25);
    const int bandRight = static_cast<int>(std::trunc(
        job.bandsPerFrame * (100 * (double{maxX} / unitsPerPixel) / 100 / job.bandCount)));
    QVERIFY(bandRight > 4);
    QCOMPARE(image.pixel(0, 0), qRgb(160, 0, 0));
    QCOMPARE(image.pixel(bandRight - 1, 10), qRgb(160, 0, 0));
    QCOMPARE(image.pixel(bandRight / 2, 2), qRgb(192, 192, 192));
    QCOMPARE(image.pixel(bandRight + 2, 2), qRgb(255, 255, 255));

    // A held file with a start position set shows the red line there, and no band.
    const std::string held = fixture.AddPlotFile("b.plt");
    QueueService& service = *fixture.session->Service();
    for (int scan = 0; scan < 5 && service.queue.Rows().size() < 2; ++scan) {
      fixture.RunTimersAfter(kScanIntervalMs);
    }
    QCOMPARE(service.queue.Rows().size(), size_t{2});
    QCOMPARE(service.queue.Rows()[1].path, held);
    CFileView& view = *frame.QueueView();
    view.SelectRow(1);
    view.Execute(kCommandCancel);  // held
    SetPositionOnly dialog(3.0f);
    service.queue.PrintFromPosition(1, dialog);
    SessionFixture::DeliverQueued();
    QCOMPARE(document.preview.mode, static_cast<int>(kPrintPreview));
    QVERIFY(document.preview.shown);
    const PlacedDrawing& shown = *document.preview.shown;
    QVERIFY(shown.geometry.startUnits > 0);
    image = preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double perPixel = double{shown.drawing.extents.maxY} / (image.height() - 25);
    const int lineX =
        static_cast<int>(std::trunc(100 * shown.geometry.startUnits / perPixel / 100)) -
        preview.horizontalScrollBar()->value();
    for (const int dx : {-1, 0, 1}) QCOMPARE(image.pixel(lineX + dx, 5), qRgb(255, 0, 0));
    QCOMPARE(image.pixel(lineX + 3, 5), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(2, 2) == qRgb(192, 192, 192), false);
  }

  void outputViewShowsTheFrameSentLast() {
    SessionFixture fixture({"PRINTAUTO=1"});
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    QVERIFY(fixture.StartHeldJob("a.plt"));
    CFileView& view = *frame.QueueView();
    view.SelectRow(0);
    view.Execute(kCommandOutputView);
    SessionFixture::DeliverQueued();
    CMapView& preview = *frame.Preview();
    const QImage image = preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The leader frame is held at its transfer: its cleaning bars fire both columns.
    int columnA = 0;
    int columnB = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        columnA += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
        columnB += image.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
      }
    }
    QVERIFY(columnA > 0);
    QVERIFY(columnB > 0);
    QCOMPARE(image.pixel(0, 150), qRgb(0, 0, 255));  // the first strip's dotted line
  }
};

QObject* NewPreviewTest() {
  return new PreviewTest;
}

}  // namespace jetdesk::guitest

#include "PreviewTest.moc"
