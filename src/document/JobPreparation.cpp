#include "document/JobPreparation.h"

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "config/DxfSettings.h"
#include "platform/ProgramPaths.h"
#include "platform/TextCodec.h"
#include "plotfile/TextStrokes.h"
#include "raster/BandLists.h"
#include "raster/JobPlan.h"
#include "raster/Placement.h"
#include "raster/RasterEngine.h"

namespace jetdesk {
namespace {

// End label: the maker name and the finished file, cut so that both lines fit the
// label block.
constexpr const char* kFinishedPrefix = "打印完成:";
// Moves the label block from where it is built to the drawing's left edge, plot units.
constexpr float kLabelBlockDx = -13000.0f;
// Three quarter turns undo one.
constexpr int kTurnsBack = 3;
// The counter-clockwise option turns this many quarters more than the clockwise one.
constexpr int kCounterClockwiseExtraTurns = 2;
// Why a preparation fails, as the user reads it.
constexpr const char* kTooWideInStrips = "图形太宽，分段后仍无法打印！";
constexpr const char* kBandsFailed = "图形无法分成数据段！";
constexpr float kCmPerMetre = 100.0f;

std::string TooLongMessage(float lengthM, float maxLengthM) {
  char text[160];
  std::snprintf(text, sizeof text,
                "图形太长，无法打印！长度=%0.4f(M)，最大长度=%0.1f(M)（MAXLENGTHM）",
                static_cast<double>(lengthM), static_cast<double>(maxLengthM));
  return text;
}

std::string StartBeyondMessage(float startCm, float lengthM) {
  char text[160];
  std::snprintf(text, sizeof text, "起始位置%.2f厘米超出图形长度%.2f厘米！",
                static_cast<double>(startCm), static_cast<double>(lengthM * kCmPerMetre));
  return text;
}

void TurnQuarters(PlotDrawing& drawing, int turns) {
  for (int turn = 0; turn < turns; ++turn) QuarterTurn(drawing);
}

// Step 1: the reader's and the placement's settings from the configuration.
void ApplyDrawingSettings(PlotDrawing& drawing, const PrintConfig& config) {
  drawing.labelHeight = config.PLTFONTSIZE;
  drawing.scaleX = config.xScaleRatio;
  drawing.scaleY = config.yScaleRatio;
  drawing.flipY = true;
  drawing.rotate = config.PRINTROTATION90;
  drawing.mirror = config.PRINTMIRROR;
}

// Steps 3 to 5: the user's mirror and quarter turn, then the turn every drawing gets so
// that the file's X axis runs along the paper.
void PlaceAsPrinted(PlotDrawing& drawing, const PrintConfig& config) {
  MirrorX(drawing);
  if (drawing.rotate) {
    QuarterTurn(drawing);
    if (config.PRINTROTATION90_UNCLOCKWISE) TurnQuarters(drawing, kCounterClockwiseExtraTurns);
  }
  drawing.rotate = true;
  QuarterTurn(drawing);
}

// Step 7: a drawing wider than the machine is turned back so that its long side runs
// along the paper, and cut into strips.
bool PlaceInStrips(PlotDrawing& drawing, float maxWidthCm, size_t maxStrokes) {
  drawing.rotate = true;
  QuarterTurn(drawing);
  drawing.rotate = false;
  SwapScale(drawing);
  return SplitIntoStrips(drawing, maxWidthCm, maxStrokes);
}

// Step 12: who printed the marker and which file it was, below the drawing at its left
// edge, in the band margin.
void AppendEndLabel(PlotDrawing& drawing, const std::string& path, const PrintConfig& config,
                    const PreparationServices& services) {
  const std::vector<std::string> lines = {
      Utf8Prefix(config.USERNAME, kLabelBlockNameChars),
      kFinishedPrefix + Utf8Prefix(FileNameOf(path), kLabelBlockFileChars),
  };
  TextStrokeSet label;
  RenderLabelLines(label, lines, services.glyphs, services.prompt);
  PlaceLabelBlock(label, kLabelBlockDx, drawing.extents.maxY);
  AppendAll(drawing.segments, label.segments);
}

// Drawings are shown the way the user's turn left them.
void TurnBackAsShown(PlotDrawing& drawing) {
  drawing.rotate = true;
  TurnQuarters(drawing, kTurnsBack);
  drawing.rotate = false;
}

// What a preparation makes.
enum class PlacementKind {
  kJob,      // a job: refused beyond the limits, cut at its start, split into bands
  kMeasure,  // the size column: any size, never cut
  kPreview,  // the print preview: refused like a job, cut at the start when asked
};

// Everything one preparation fills.
struct Placement {
  PlotDrawing drawing;                     // the placed drawing
  JobGeometry geometry;                    // its geometry
  JobPlan plan;                            // its plan
  BandLists bands;                         // its strokes by band (jobs only)
  bool tooWide = false;                    // placed in strips
  std::unique_ptr<PlacedDrawing> preview;  // a job's print preview, when asked for
};

std::string PlaceLoaded(PlacementKind kind, const std::string& path, bool cut,
                        const PrintConfig& config, const PreparationServices& services,
                        const PreparationLimits& limits, Placement& out);

// Reads `path` and places it as `kind` asks. The empty string, or why it failed.
std::string Place(PlacementKind kind, const std::string& path, bool cut, const PrintConfig& config,
                  const PreparationServices& services, const PreparationLimits& limits,
                  Placement& out) {
  PlotDrawing& drawing = out.drawing;
  JobGeometry& geometry = out.geometry;
  ApplyDrawingSettings(drawing, config);
  ResetGeometry(geometry);

  PlotReaderContext reader{
      services.clock, services.glyphs, services.prompt, {}, limits.maxSegments};
  reader.dxf = DxfOptionsOf(config);
  if (!LoadPlotFile(drawing, path, reader)) return reader.lastError;
  return PlaceLoaded(kind, path, cut, config, services, limits, out);
}

// Places out.drawing, loaded from `path` with the configuration's settings, as `kind`
// asks. The empty string, or why it failed.
std::string PlaceLoaded(PlacementKind kind, const std::string& path, bool cut,
                        const PrintConfig& config, const PreparationServices& services,
                        const PreparationLimits& limits, Placement& out) {
  PlotDrawing& drawing = out.drawing;
  JobGeometry& geometry = out.geometry;
  PlaceAsPrinted(drawing, config);

  const bool printsAsJob = kind != PlacementKind::kMeasure;
  Measure(drawing);
  if (printsAsJob) out.tooWide = drawing.widthM * kCmPerMetre > config.MAXWIDTH;
  if (printsAsJob && out.tooWide && !PlaceInStrips(drawing, config.MAXWIDTH, limits.maxSegments)) {
    return kTooWideInStrips;
  }
  // Measuring shows any size; what would print is refused beyond the limit.
  if (printsAsJob && drawing.lengthM > config.MAXLENGTHM) {
    return TooLongMessage(drawing.lengthM, config.MAXLENGTHM);
  }
  if (cut && !CutAtStart(drawing, geometry.startUnits)) {
    return StartBeyondMessage(geometry.startCm, drawing.lengthM);
  }

  DeriveGeometry(geometry, drawing, config);
  // Asked of every preparation, so that a cartridge set-up the plan cannot use is said
  // whenever a file is looked at.
  out.plan = PlanJob(config, services.prompt);
  if (kind == PlacementKind::kJob &&
      (!CreateBandLists(out.bands, geometry.bandCount) || !LayOutRaster(geometry, config))) {
    return kNoMemoryMessage;
  }

  if (config.ENUSERNAME) AppendEndLabel(drawing, path, config, services);
  geometry.segmentCount = static_cast<uint32_t>(drawing.segments.size());

  if (kind == PlacementKind::kJob && limits.jobPreview) {
    // The preview shows what prints: these strokes, before they move into the bands.
    out.preview = std::make_unique<PlacedDrawing>(PlacedDrawing{drawing, geometry, out.tooWide});
    TurnBackAsShown(out.preview->drawing);
  }
  if (kind == PlacementKind::kJob) {
    // Only the bands are printed, so the job's strokes move into them instead of being
    // held twice.
    const bool split =
        limits.keepJobStrokes
            ? SplitIntoBands(out.bands, drawing, geometry.bandHeight, services.prompt)
            : MoveIntoBands(out.bands, drawing, geometry.bandHeight, services.prompt);
    return split ? std::string() : kBandsFailed;
  }
  TurnBackAsShown(drawing);
  return {};
}

// Place() with the start position set and memory running out reported.
std::string PlaceFrom(PlacementKind kind, const std::string& path, std::optional<float> startCm,
                      bool cut, const PrintConfig& config, const PreparationServices& services,
                      const PreparationLimits& limits, Placement& out) {
  out.geometry.startCm = startCm.value_or(0.0f);
  out.geometry.startUnits = StartUnitsFromCm(out.geometry.startCm);
  try {
    return Place(kind, path, cut, config, services, limits, out);
  } catch (const std::bad_alloc&) {
    return kNoMemoryMessage;
  }
}

DrawingPreparation PlacedOrError(std::string error, Placement& placement) {
  if (!error.empty()) return {nullptr, std::move(error)};
  auto placed = std::make_unique<PlacedDrawing>();
  placed->drawing = std::move(placement.drawing);
  placed->geometry = placement.geometry;
  placed->tooWide = placement.tooWide;
  return {std::move(placed), {}};
}

}  // namespace

JobPreparation PrepareJob(const std::string& path, std::optional<float> startCm,
                          const PrintConfig& config, const PreparationServices& services,
                          const PreparationLimits& limits) {
  Placement placement;
  const bool cut = StartUnitsFromCm(startCm.value_or(0.0f)) > 0;
  std::string error =
      PlaceFrom(PlacementKind::kJob, path, startCm, cut, config, services, limits, placement);
  if (!error.empty()) return {nullptr, nullptr, std::move(error)};
  auto job = std::make_unique<PreparedJob>();
  job->path = path;
  job->config = config;
  job->drawing = std::move(placement.drawing);
  job->geometry = placement.geometry;
  job->plan = placement.plan;
  job->bands = std::move(placement.bands);
  job->tooWide = placement.tooWide;
  return {std::move(job), std::move(placement.preview), {}};
}

DrawingPreparation MeasureFile(const std::string& path, const PrintConfig& config,
                               const PreparationServices& services,
                               const PreparationLimits& limits) {
  Placement placement;
  std::string error = PlaceFrom(PlacementKind::kMeasure, path, std::nullopt, false, config,
                                services, limits, placement);
  return PlacedOrError(std::move(error), placement);
}

DrawingPreparation MeasureLoaded(PlotDrawing loaded, const std::string& path,
                                 const PrintConfig& config, const PreparationServices& services,
                                 const PreparationLimits& limits) {
  Placement placement;
  placement.drawing = std::move(loaded);
  ApplyDrawingSettings(placement.drawing, config);
  std::string error;
  try {
    error = PlaceLoaded(PlacementKind::kMeasure, path, false, config, services, limits, placement);
  } catch (const std::bad_alloc&) {
    error = kNoMemoryMessage;
  }
  return PlacedOrError(std::move(error), placement);
}

DrawingPreparation PreviewFile(const std::string& path, std::optional<float> startCm,
                               bool cutAtStart, const PrintConfig& config,
                               const PreparationServices& services,
                               const PreparationLimits& limits) {
  Placement placement;
  const bool cut = cutAtStart && StartUnitsFromCm(startCm.value_or(0.0f)) > 0;
  std::string error =
      PlaceFrom(PlacementKind::kPreview, path, startCm, cut, config, services, limits, placement);
  return PlacedOrError(std::move(error), placement);
}

float LengthFromStartM(const JobGeometry& geometry) {
  return geometry.lengthM - static_cast<float>(geometry.startUnits) * kMmPerPlotUnit * kMetresPerMm;
}

}  // namespace jetdesk
