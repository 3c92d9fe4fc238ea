// The preview pane through the real widget offscreen: pictures compared with what the
// preview's rules put where, zoom commands, the band of a running job and the frame sent
// last. Where the start line goes is the display library's tests' business.

#include <QImage>
#include <QScrollBar>
#include <QTest>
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
    QCOMPARE(document.displayMode, static_cast<int>(kDrawingView));
    const PlotDrawing& drawing = document.slots[kMeasureDrawing].drawing;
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

  void printPreviewShowsTheBandUnderWay() {
    SessionFixture fixture({"PRINTAUTO=1"});
    QVERIFY(fixture.Start());
    CMainFrame& frame = *fixture.session->Frame();
    CMapView& preview = *frame.Preview();
    QVERIFY(fixture.StartHeldJob("a.plt"));
    SessionFixture::DeliverQueued();
    COrvixD4ServerDoc& document = *fixture.session->Document();
    QCOMPARE(document.displayMode, static_cast<int>(kPrintPreview));
    // The job's first frame: its bands from the left edge, grey inside a dark-red frame.
    const JobGeometry& job = document.slots[kJobDrawing].geometry;
    const float maxX = document.slots[kPreviewDrawing].drawing.extents.maxX;
    QImage image = preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double unitsPerPixel =
        double{document.slots[kPreviewDrawing].drawing.extents.maxY} / (image.height() - 25);
    const int bandRight = static_cast<int>(std::trunc(
        job.bandsPerFrame * (100 * (double{maxX} / unitsPerPixel) / 100 / job.bandCount)));
    QVERIFY(bandRight > 4);
    QCOMPARE(image.pixel(0, 0), qRgb(160, 0, 0));
    QCOMPARE(image.pixel(bandRight - 1, 10), qRgb(160, 0, 0));
    QCOMPARE(image.pixel(bandRight / 2, 2), qRgb(192, 192, 192));
    QCOMPARE(image.pixel(bandRight + 2, 2), qRgb(255, 255, 255));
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
