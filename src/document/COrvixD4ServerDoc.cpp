#include "document/COrvixD4ServerDoc.h"

#include <cstdio>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "config/DxfSettings.h"
#include "platform/ProgramPaths.h"
#include "platform/TextCodec.h"
#include "plotfile/HpglReader.h"
#include "plotfile/TextStrokes.h"
#include "raster/Placement.h"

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
constexpr const char* kNoMemory = "内存不足，无法准备打印数据！";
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
                    DocumentServices& services) {
  const std::vector<std::string> lines = {
      Utf8Prefix(config.USERNAME, kLabelBlockNameChars),
      kFinishedPrefix + Utf8Prefix(FileNameOf(path), kLabelBlockFileChars),
  };
  TextStrokeSet label;
  RenderLabelLines(label, lines, services.glyphs, services.prompt);
  PlaceLabelBlock(label, kLabelBlockDx, drawing.extents.maxY);
  AppendAll(drawing.segments, label.segments);
}

void MarkPrepared(COrvixD4ServerDoc& doc, int slot) {
  for (int other = 0; other < kDrawingSlotCount; ++other) {
    doc.slots[static_cast<size_t>(other)].prepared = other == slot;
  }
}

bool PrepareSlot(COrvixD4ServerDoc& doc, int slot) {
  DrawingSlot& target = doc.slots[static_cast<size_t>(slot)];
  PlotDrawing& drawing = target.drawing;
  JobGeometry& geometry = target.geometry;
  const PrintConfig& config = doc.config;

  target.prepared = false;
  ApplyDrawingSettings(drawing, config);
  ResetGeometry(geometry);

  PlotReaderContext reader{
      doc.services.clock, doc.services.glyphs, doc.services.prompt, {}, doc.maxSegments};
  reader.dxf = DxfOptionsOf(config);
  if (!LoadPlotFile(drawing, target.path, reader)) {
    doc.lastError = reader.lastError;
    return false;
  }

  PlaceAsPrinted(drawing, config);

  const bool printsAsJob = slot != kMeasureDrawing;
  Measure(drawing);
  if (printsAsJob) doc.tooWide = drawing.widthM * kCmPerMetre > config.MAXWIDTH;
  if (printsAsJob && doc.tooWide && !PlaceInStrips(drawing, config.MAXWIDTH, doc.maxSegments)) {
    doc.lastError = kTooWideInStrips;
    return false;
  }
  // Measuring shows any size; what would print is refused beyond the limit.
  if (printsAsJob && drawing.lengthM > config.MAXLENGTHM) {
    doc.lastError = TooLongMessage(drawing.lengthM, config.MAXLENGTHM);
    return false;
  }

  const bool cut = (slot == kJobDrawing && geometry.startUnits > 0) ||
                   (slot == kPreviewDrawing && doc.previewCut);
  if (cut) {
    if (!CutAtStart(drawing, geometry.startUnits)) {
      doc.lastError = StartBeyondMessage(geometry.startCm, drawing.lengthM);
      return false;
    }
    // The size shown for a job printed from a start position is what remains of it; the
    // queue reads it from the job slot after preparing the preview slot.
    doc.slots[kJobDrawing].geometry.lengthM -=
        static_cast<float>(geometry.startUnits) * kMmPerPlotUnit * kMetresPerMm;
  }

  DeriveGeometry(geometry, drawing, config);
  // Each slot has its own plan, so measuring or previewing another file never touches
  // the one the print thread reads.
  target.plan = PlanJob(config, doc.services.prompt);
  if (!CreateBandLists(target.bands, geometry.bandCount)) {
    doc.lastError = kNoMemory;
    return false;
  }
  MarkPrepared(doc, slot);

  if (config.ENUSERNAME) AppendEndLabel(drawing, target.path, config, doc.services);
  geometry.segmentCount = static_cast<uint32_t>(drawing.segments.size());

  if (slot == kJobDrawing) {
    // Only the bands are printed and the preview shows the other slots, so the job's
    // strokes move into the bands instead of being held twice.
    const bool split =
        doc.keepJobStrokes
            ? SplitIntoBands(target.bands, drawing, geometry.bandHeight, doc.services.prompt)
            : MoveIntoBands(target.bands, drawing, geometry.bandHeight, doc.services.prompt);
    if (!split) doc.lastError = kBandsFailed;
    return split;
  }
  // Measured drawings are shown the way the user's turn left them.
  drawing.rotate = true;
  TurnQuarters(drawing, kTurnsBack);
  drawing.rotate = false;
  return true;
}

}  // namespace

COrvixD4ServerDoc::COrvixD4ServerDoc(DocumentServices withServices, std::filesystem::path iniPath)
    : services(withServices), configPath(std::move(iniPath)), localTime(LocalTimeNow) {
  config.Load(configPath);
}

bool COrvixD4ServerDoc::PrepareDrawing(int slot) {
  lastError.clear();
  if (slot < 0 || slot >= kDrawingSlotCount) return false;
  ++slots[static_cast<size_t>(slot)].version;
  bool prepared = false;
  try {
    prepared = PrepareSlot(*this, slot);
  } catch (const std::bad_alloc&) {
    lastError = kNoMemory;
    prepared = false;
  }
  // A slot that failed after it was marked (bands not cut, memory) must not be printed.
  if (!prepared) slots[static_cast<size_t>(slot)].prepared = false;
  return prepared;
}

bool COrvixD4ServerDoc::PrepareRaster() {
  lastError.clear();
  DrawingSlot& job = slots[kJobDrawing];
  if (jetdesk::PrepareRaster(raster, job.geometry, job.plan, config)) return true;
  lastError = kNoMemory;
  return false;
}

void COrvixD4ServerDoc::ReleaseRaster() {
  jetdesk::ReleaseRaster(raster);
}

bool COrvixD4ServerDoc::BuildFrame(int32_t firstBand) {
  return jetdesk::BuildFrame(raster, firstBand, false, MakeFrameInputs());
}

bool COrvixD4ServerDoc::BuildLeaderFrame() {
  return jetdesk::BuildFrame(raster, 0, true, MakeFrameInputs());
}

bool COrvixD4ServerDoc::BuildEveryFrame(bool withLeader,
                                        const std::function<bool(int32_t number)>& frameBuilt) {
  int32_t number = 0;
  if (withLeader && (!BuildLeaderFrame() || !frameBuilt(number++))) return false;
  const JobGeometry& g = slots[kJobDrawing].geometry;
  for (int32_t cursor = 0; cursor < g.bandCount; cursor += g.bandsPerFrame) {
    if (!BuildFrame(cursor) || !frameBuilt(number++)) return false;
  }
  return true;
}

bool COrvixD4ServerDoc::RenderLeader() {
  return jetdesk::RenderLeader(raster, MakeFrameInputs());
}

FrameInputs COrvixD4ServerDoc::MakeFrameInputs() {
  const DrawingSlot& job = slots[kJobDrawing];
  frameDots = {};
  auto passRasterised = [this](int32_t bandIndex, const RasterEngine& engine) {
    AddPassDots(engine, config, frameDots);
    if (onPassRasterised) onPassRasterised(bandIndex, engine);
  };
  return FrameInputs{config,          job.bands,
                     services.glyphs, services.prompt,
                     job.path,        localTime ? localTime() : std::tm{},
                     statusPoll,      std::move(passRasterised)};
}

}  // namespace jetdesk
