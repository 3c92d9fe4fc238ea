// The preview on the generated 1.8 m x 20 m marker in a 1280 x 800 window (a viewport of
// 1255 x 775 after the margins): the first paint of the drawing view at each zoom, a
// page scroll, the print preview's repaint while a job moves its band, the output
// preview of one frame, and the same first paint drawing every stroke with the painter
// (the straightforward loop) for the ratio. Counters give the index's memory against the
// drawing's. Painting goes into an image offscreen, as the window's would.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "BenchSupport.h"
#include "display/OutputPicture.h"
#include "display/StrokeIndex.h"
#include "display/StrokeTiles.h"
#include "display/VectorView.h"
#include "document/COrvixD4ServerDoc.h"
#include "link/FramePackets.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "preview/PreviewPainting.h"

namespace jetdesk {
namespace {

constexpr int kViewportWidth = 1255;
constexpr int kViewportHeight = 775;

// The marker prepared for the drawing view, its index, and a frame of it as sent.
struct Preview {
  SystemClock clock;
  bench::QuietPrompt prompt;
  std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource();
  COrvixD4ServerDoc document{DocumentServices{clock, *glyphs, prompt},
                             std::filesystem::path(JETDESK_SAMPLE_CONFIG)};
  std::unique_ptr<PlacedDrawing> measured;  // the marker as the drawing view shows it
  JobGeometry job;                          // the marker's job
  StrokeIndex index;
  SentFrame frame;

  Preview() {
    measured = document.MeasureFile(bench::MarkerFilePath()).placed;
    if (!measured) std::abort();
    index.Build(Drawing().segments);
    // A frame from the middle of the job, compressed as the print thread sends it.
    const std::unique_ptr<JobFrames> frames =
        document.PrepareFrames(bench::MarkerFilePath(), std::nullopt).frames;
    if (!frames) std::abort();
    job = frames->Geometry();
    const JobGeometry& g = job;
    const int32_t band = g.bandCount / 2 / g.bandsPerFrame * g.bandsPerFrame;
    if (!frames->BuildFrame(band)) std::abort();
    RasterEngine& raster = frames->Raster();
    FrameSendState state;
    if (!CompressFrame(raster.frame, raster.spare, g.firingWords, document.config, state, {},
                       prompt)) {
      std::abort();
    }
    frame.words.assign(raster.spare.begin(), raster.spare.begin() + g.firingWords);
    frame.shape = {g.firingWords,   document.config.DATACOMPRESS && !state.compressionSuppressed,
                   g.widthSteps,    g.firingSlots,
                   raster.rowCount, frames->Plan()};
  }
  const PlotDrawing& Drawing() const { return measured->drawing; }
  VectorView ViewAt(int zoom) const {
    return *MakeVectorView(Drawing().extents.maxY, kViewportHeight, zoom);
  }
};

Preview& Shared() {
  static Preview preview;
  return preview;
}

// One paint of the viewport at `offset`: paper, then the strokes from the tiles.
void PaintViewport(QImage& image, StrokeTiles& tiles, QPoint offset) {
  QPainter painter(&image);
  painter.fillRect(image.rect(), Qt::white);
  PaintStrokeTiles(painter, tiles, image.rect(), offset);
}

void BM_FirstPaintAtZoom(benchmark::State& state) {
  Preview& preview = Shared();
  const int zoom = static_cast<int>(state.range(0));
  QImage image(kViewportWidth, kViewportHeight, QImage::Format_RGB32);
  StrokeTiles tiles;
  uint64_t version = 0;
  for (auto _ : state) {
    tiles.Show(preview.Drawing().segments, preview.index, preview.ViewAt(zoom), ++version);
    PaintViewport(image, tiles, {0, 0});
  }
  state.counters["index_MB"] = static_cast<double>(preview.index.MemoryBytes()) / 1e6;
  state.counters["drawing_MB"] =
      static_cast<double>(preview.Drawing().segments.size() * sizeof(PlotSegment)) / 1e6;
  state.counters["strokes"] = static_cast<double>(preview.Drawing().segments.size());
}
BENCHMARK(BM_FirstPaintAtZoom)
    ->Arg(20)
    ->Arg(40)
    ->Arg(60)
    ->Arg(80)
    ->Arg(100)
    ->Arg(120)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// The same first paint drawing every stroke with the painter, truncated as the rule says.
void BM_FirstPaintEveryStroke(benchmark::State& state) {
  Preview& preview = Shared();
  const VectorView view = preview.ViewAt(static_cast<int>(state.range(0)));
  QImage image(kViewportWidth, kViewportHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 0));
    for (const PlotSegment& s : preview.Drawing().segments) {
      painter.drawLine(static_cast<int>(view.Pixel(s.x1)), static_cast<int>(view.Pixel(s.y1)),
                       static_cast<int>(view.Pixel(s.x2)), static_cast<int>(view.Pixel(s.y2)));
    }
  }
}
BENCHMARK(BM_FirstPaintEveryStroke)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

// A page further along the marker each time (the tiles of the pages before are kept, the
// new page is drawn), across or down, whichever way the marker is longer at 100 %.
void BM_PageScroll(benchmark::State& state) {
  Preview& preview = Shared();
  const VectorView view = preview.ViewAt(100);
  const ScrollSize size =
      VectorScrollSize(preview.Drawing().extents.maxX, preview.Drawing().extents.maxY, view,
                       kViewportWidth, kViewportHeight);
  const bool across = size.width - kViewportWidth >= size.height - kViewportHeight;
  const int page = across ? kViewportWidth : kViewportHeight;
  const int64_t length = across ? size.width : size.height;
  if (length < 3 * page) return state.SkipWithError("the marker is shorter than three pages");
  QImage image(kViewportWidth, kViewportHeight, QImage::Format_RGB32);
  StrokeTiles tiles;
  uint64_t version = 1;
  tiles.Show(preview.Drawing().segments, preview.index, view, version);
  int at = 0;
  PaintViewport(image, tiles, {0, 0});
  for (auto _ : state) {
    at += page;
    if (at + page > length) {
      state.PauseTiming();
      at = 0;
      tiles.Show(preview.Drawing().segments, preview.index, view, ++version);
      PaintViewport(image, tiles, {0, 0});
      state.ResumeTiming();
      at = page;
    }
    PaintViewport(image, tiles, across ? QPoint(at, 0) : QPoint(0, at));
  }
  state.counters["pages"] = static_cast<double>(length) / page;
}
BENCHMARK(BM_PageScroll)->Unit(benchmark::kMillisecond);

// The print preview while a job prints: the band moves, the strokes come from kept tiles.
void BM_BandRepaint(benchmark::State& state) {
  Preview& preview = Shared();
  const VectorView view = preview.ViewAt(100);
  const PlotDrawing& drawing = preview.Drawing();
  const ScrollSize scroll = VectorScrollSize(drawing.extents.maxX, drawing.extents.maxY, view,
                                             kViewportWidth, kViewportHeight);
  const JobGeometry& job = preview.job;
  QImage image(kViewportWidth, kViewportHeight, QImage::Format_RGB32);
  StrokeTiles tiles;
  tiles.Show(drawing.segments, preview.index, view, 1);
  PaintViewport(image, tiles, {0, 0});
  int32_t cursor = 0;
  for (auto _ : state) {
    cursor = (cursor + job.bandsPerFrame) % std::max(job.bandCount, 1);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    const PixelRect band =
        BandRect(drawing.extents.maxX, view, cursor, job.bandsPerFrame, job.bandCount, scroll);
    painter.fillRect(ToViewport(band, {0, 0}), QColor(192, 192, 192));
    PaintStrokeTiles(painter, tiles, image.rect(), {0, 0});
  }
}
BENCHMARK(BM_BandRepaint)->Unit(benchmark::kMillisecond);

// The output preview of one frame: decoded from what was sent and painted.
void BM_OutputFrame(benchmark::State& state) {
  Preview& preview = Shared();
  QImage image(kViewportWidth, kViewportHeight, QImage::Format_RGB32);
  for (auto _ : state) {
    const OutputPicture picture = DecodeOutput(preview.frame);
    QPainter painter(&image);
    painter.fillRect(image.rect(), Qt::white);
    PaintOutputPicture(painter, picture, image.rect(), {0, 0});
  }
  state.counters["frame_words"] = static_cast<double>(preview.frame.words.size());
}
BENCHMARK(BM_OutputFrame)->Unit(benchmark::kMillisecond);

// Building the index once per preparation.
void BM_IndexBuild(benchmark::State& state) {
  Preview& preview = Shared();
  for (auto _ : state) {
    StrokeIndex index;
    index.Build(preview.Drawing().segments);
    benchmark::DoNotOptimize(index.Size());
  }
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace jetdesk

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
