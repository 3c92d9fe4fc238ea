#include "raster/RasterEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/LargePages.h"
#include "platform/Numeric.h"
#include "platform/ProgramPaths.h"
#include "platform/TextCodec.h"
#include "plotfile/TextStrokes.h"
#include "raster/NozzleMapping.h"

namespace jetdesk {
namespace {

// --- Row layout -------------------------------------------------------------------

constexpr int32_t kPixelsPerByte = 8;
// Mask of pixel p within its byte is kBitMask[p % 8]: least significant bit first.
constexpr std::array<uint8_t, kPixelsPerByte> kBitMask = {1, 2, 4, 8, 16, 32, 64, 128};
constexpr uint8_t kFullByte = 0xFF;
// Largest firing buffer accepted, 16-bit words (128 MiB per buffer): room for a pass
// tens of metres wide. More than that only comes from a broken margin or offset setting
// and would otherwise take all memory or overflow the 32-bit layout fields.
constexpr int64_t kMaxFiringWords = int64_t{1} << 26;
// Largest row bitmap accepted, bytes: far above four cartridges on such a pass.
constexpr int64_t kMaxRowBytes = int64_t{1} << 28;

// --- Frames -----------------------------------------------------------------------

// Opening bytes of every frame, two to a word, the first in the low half.
constexpr std::string_view kFrameMagic = "jetdeskint";
// Sync pattern after the magic bytes.
constexpr std::array<uint16_t, 4> kFrameSync = {0xAAAA, 0x5555, 0xAAAA, 0x5555};
static_assert(kFrameMagic.size() / 2 + kFrameSync.size() == kFrameHeaderWords);
// --- Strokes ----------------------------------------------------------------------

// Float positions stop advancing by 1 beyond 2^24; no stroke walks more steps than
// that, so a stroke out at 1e30 cannot hang the print thread.
constexpr int64_t kMaxStrokeSteps = int64_t{1} << 24;

// --- Leader -----------------------------------------------------------------------

constexpr int kLeaderBars = 12;
// Passes the leader is rendered in once at the start of a run.
constexpr int kLeaderPasses = 4;
// A leader frame of this many passes (one or two cartridges) has room for the caption.
constexpr int kCaptionedFramePasses = 4;
constexpr float kLeaderFirstBarX = 300.0f;  // plot units
constexpr float kLeaderBarPitch = 960.0f;   // plot units (24 mm)
// Width of a cleaning bar: kBarUnitsPerBelt × BELTWIDTH + kBarExtraUnits plot units.
constexpr int32_t kBarUnitsPerBelt = 3;
constexpr int32_t kBarExtraUnits = 3;
// Caption before the file name when a frame has four passes.
constexpr std::string_view kFileCaption = "文件名：";
// std::tm counts years from this one.
constexpr int kTmYearBase = 1900;

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Largest column offset of the fitted columns; 0 when none is fitted. Starting from 0
// keeps negative offsets from making a pass narrower than its rows.
int32_t MaxFittedOffset(const PrintConfig& config) {
  int32_t largest = 0;
  for (int i = 0; i < kNozzleColumns; ++i) {
    if (config.JetPrintHeadOpenStatus[i] == 1) {
      largest = std::max(largest, config.JetPrintHeadValueX[i]);
    }
  }
  return largest;
}

// The row geometry of PrepareRaster, worked out in 64 bits before anything is stored.
struct RowLayout {
  int64_t bytesPerRow = 0;  // bytes of one nozzle-row bitmap
  int64_t columns = 0;      // step columns of a pass
  int64_t extentSteps = 0;  // left margin plus columns, steps
  int64_t firingWords = 0;  // words of the firing buffer and of a frame
  int64_t rowCount = 0;     // nozzle rows
};

RowLayout ComputeLayout(const JobGeometry& geometry, const PrintConfig& config) {
  RowLayout layout;
  const double bits = static_cast<double>(std::fabs(config.STARTOFFSETYL)) +
                      static_cast<double>(std::fabs(config.STARTOFFSETYR)) +
                      (static_cast<double>(config.ELineWidth) + geometry.widthSteps + 7.0);
  // Anything wider than the largest firing buffer is refused below; holding it there
  // keeps the products that follow inside 64 bits.
  layout.bytesPerRow =
      std::clamp(TruncateToInt64(bits / kPixelsPerByte), int64_t{0}, kMaxFiringWords + 1);
  layout.columns = kPixelsPerByte * layout.bytesPerRow + MaxFittedOffset(config);
  layout.extentSteps = int64_t{config.startOffsetDots} + layout.columns;
  layout.firingWords = int64_t{config.firingSlots} * (layout.columns + kColumnMargin);
  layout.rowCount = int64_t{config.JetPrintHead} * config.nozzlesPerCartridge;
  return layout;
}

bool LayoutFits(const RowLayout& layout) {
  constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
  return layout.bytesPerRow >= 1 && layout.rowCount >= 1 &&
         layout.rowCount * layout.bytesPerRow <= kMaxRowBytes &&
         layout.firingWords >= kFrameHeaderWords && layout.firingWords <= kMaxFiringWords &&
         layout.extentSteps <= kInt32Max;
}

void StoreLayout(JobGeometry& geometry, const RowLayout& layout, const PrintConfig& config) {
  geometry.bytesPerRow = static_cast<int32_t>(layout.bytesPerRow);
  geometry.leftMarginSteps = config.startOffsetDots;
  geometry.extentSteps = static_cast<int32_t>(layout.extentSteps);
  geometry.columns = static_cast<int32_t>(layout.columns);
  geometry.firingSlots = config.firingSlots;
  geometry.columnsPlusMargin = static_cast<int32_t>(layout.columns + kColumnMargin);
  geometry.firingWords = static_cast<int32_t>(layout.firingWords);
  geometry.stepB = config.stepBaseAll;
}

// The row and frame buffers of the engine's layout are both there.
bool HasFrameBuffers(const RasterEngine& engine) {
  return engine.geometry != nullptr && engine.HasBuffers() &&
         engine.frame.size() >= kFrameHeaderWords;
}

// --- Runs -------------------------------------------------------------------------

void SetPixel(uint8_t* row, int64_t pixel) {
  row[pixel / kPixelsPerByte] |= kBitMask[static_cast<size_t>(pixel % kPixelsPerByte)];
}

// Leaves out one after every `gap` (gap > 0); counts afresh for each part of a run.
class GapCounter {
 public:
  explicit GapCounter(int32_t gap) : gap_(gap) {}
  bool Draw() {
    if (gap_ <= 0) return true;
    if (count_ == gap_) {
      count_ = 0;
      return false;
    }
    ++count_;
    return true;
  }

 private:
  int32_t gap_;        // pixels (or bytes) drawn between two left out; <= 0 none
  int32_t count_ = 0;  // drawn since the last one left out
};

void SetPixels(uint8_t* row, int64_t from, int64_t to, int32_t gap) {
  GapCounter counter(gap);
  for (int64_t p = from; p < to; ++p) {
    if (counter.Draw()) SetPixel(row, p);
  }
}

void SetBytes(uint8_t* row, int64_t from, int64_t to, int32_t gap) {
  if (gap <= 0) {
    std::memset(row + from, kFullByte, static_cast<size_t>(to - from));
    return;
  }
  GapCounter counter(gap);
  for (int64_t b = from; b < to; ++b) {
    if (counter.Draw()) row[b] = kFullByte;
  }
}

// --- Strokes ----------------------------------------------------------------------

// One stroke in raster units, its ends ordered along the feed.
struct RasterStroke {
  float x1;  // upper end, steps
  float y1;  // upper end, rows
  float x2;  // lower end, steps
  float y2;  // lower end, rows (>= y1)
};

// Rows past the last are drawn on the last, so once a stroke of unchanging columns has
// reached it the rest of the stroke adds nothing.
void DrawSameColumn(RasterEngine& engine, const RasterStroke& s, int32_t width) {
  const int32_t column = TruncateToInt32(s.x1);
  const float span = s.y2 - s.y1;
  for (int64_t i = 0; static_cast<float>(i) < span && i < kMaxStrokeSteps; ++i) {
    const int32_t row = TruncateToInt32(s.y1 + static_cast<float>(i));
    DrawPixelRun(engine, column, row, width, 0);
    if (row >= engine.rowCount - 1) break;
  }
}

// Thickened downwards by `width` rows, each shifted one step further right; the line
// compensation gap applies here only. The length is measured on the distance between
// the ends, so a stroke drawn right to left is as long as one drawn left to right.
void DrawSameRow(RasterEngine& engine, const RasterStroke& s, int32_t width, int32_t gap) {
  const int64_t length = int64_t{TruncateToInt32(std::fabs(s.x2 - s.x1) + 1.0f)} + width;
  const float left = s.x2 > s.x1 ? s.x1 : s.x2;
  const int64_t leftColumn = TruncateToInt32(left);
  const int64_t firstShift = left < 1.0f ? 0 : -1;
  const int64_t topRow = TruncateToInt32(s.y1);
  for (int64_t i = 0; i <= width && i < kMaxStrokeSteps; ++i) {
    DrawPixelRun(engine, Saturate(leftColumn + i + firstShift), Saturate(topRow + i),
                 Saturate(length), gap);
  }
}

void DrawFlat(RasterEngine& engine, const RasterStroke& s, int32_t width) {
  const float dx = s.x2 - s.x1;
  const float dy = s.y2 - s.y1;
  const float offset = (s.y1 * s.x2 - s.x1 * s.y2) / dx;
  const float from = std::min(s.x1, s.x2);
  const float to = std::max(s.x1, s.x2);
  // Columns at or past the row's end draw nothing, and X only grows.
  const float rowEnd = static_cast<float>(engine.RowBytes() * kPixelsPerByte);
  int64_t steps = 0;
  for (float x = from; x <= to && x < rowEnd && steps < kMaxStrokeSteps; x += 1.0f, ++steps) {
    const float y = x * dy / dx + offset;
    const int32_t column = TruncateToInt32(x);
    for (int32_t i = 0; i < width; ++i) {
      DrawPixelRun(engine, column, TruncateToInt32(y + static_cast<float>(i)), width, 0);
    }
  }
}

void DrawSteep(RasterEngine& engine, const RasterStroke& s, int32_t width) {
  const float dx = s.x2 - s.x1;
  const float dy = s.y2 - s.y1;
  const float offset = (s.x1 * s.y2 - s.y1 * s.x2) / dy;
  int64_t steps = 0;
  for (float y = s.y1; y <= s.y2 && steps < kMaxStrokeSteps; y += 1.0f, ++steps) {
    const float x = y * dx / dy + offset;
    DrawPixelRun(engine, TruncateToInt32(x), TruncateToInt32(y), width, 0);
  }
}

// --- Bands ------------------------------------------------------------------------

// Clears every row; false without row buffers.
bool ClearRows(RasterEngine& engine) {
  if (engine.geometry == nullptr || !engine.HasBuffers()) return false;
  std::memset(engine.rows.data(), 0, engine.rows.size());
  return true;
}

// A band at or beyond the job's bands is left blank.
bool BandIsInJob(const RasterEngine& engine, int32_t bandIndex) {
  return bandIndex >= 0 && bandIndex < engine.geometry->bandCount;
}

// --- Packing ----------------------------------------------------------------------

// The firing words of a pass and the frame words they go to.
struct PackedWords {
  const uint16_t* firing;  // firing word 0
  uint16_t* frame;         // frame word 9, which carries firing word 0
  size_t count;            // words to pack
};

// Frame word = ((firing AND mask) >> down) << up, assigned by the first pass and ORed in
// by the later ones. Two plain loops so that the compiler can vectorise each.
void Pack(const PackedWords& words, bool assign, uint16_t mask, int down, int up) {
  const uint16_t* in = words.firing;
  uint16_t* out = words.frame;
  if (assign) {
    for (size_t j = 0; j < words.count; ++j) {
      out[j] = static_cast<uint16_t>(((in[j] & mask) >> down) << up);
    }
  } else {
    for (size_t j = 0; j < words.count; ++j) {
      out[j] = static_cast<uint16_t>(out[j] | (((in[j] & mask) >> down) << up));
    }
  }
}

// --- Passes -----------------------------------------------------------------------

void Poll(const FrameInputs& inputs) {
  if (inputs.statusPoll) inputs.statusPoll();
}

// One pass of a frame once its rows are rasterised: shown to the hook, then mapped onto
// the firing order packed into the frame.
void FinishPass(RasterEngine& engine, int32_t bandIndex, int pass, const FrameInputs& inputs) {
  if (inputs.onPassRasterised) inputs.onPassRasterised(bandIndex, engine);
  Poll(inputs);
  MapPassIntoFrame(engine, pass, inputs.config, inputs.prompt);
  Poll(inputs);
}

// --- Leader -----------------------------------------------------------------------

void AppendCleaningBars(SegmentList& list, int pass, const JobGeometry& geometry,
                        const PrintConfig& config) {
  const float top = static_cast<float>(int64_t{pass} * geometry.bandHeight);
  const float bottom = static_cast<float>((int64_t{pass} + 1) * geometry.bandHeight - 1);
  const int32_t barUnits = kBarUnitsPerBelt * config.BELTWIDTH + kBarExtraUnits;
  for (int k = 0; k < kLeaderBars; ++k) {
    const float barX = kLeaderFirstBarX + kLeaderBarPitch * static_cast<float>(k);
    for (int32_t j = 0; j < barUnits; ++j) {
      const float x = barX + static_cast<float>(j);
      list.push_back({x, top, x, bottom});
    }
  }
}

std::string FormatFileLine(std::string name, bool withCaption) {
  return withCaption ? std::string(kFileCaption) + name : name;
}

std::string FormatTimeLine(const std::tm& t) {
  char line[128];
  std::snprintf(line, sizeof line, "打印时间：%04d年%02d月%02d日%02d:%02d:%02d",
                t.tm_year + kTmYearBase, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return line;
}

// The three label lines, placed like every label block and appended to `list`. A font
// that cannot be selected leaves the label out (reported once per glyph source); the
// cleaning bars still print.
void AppendLabel(SegmentList& list, bool fileCaption, const FrameInputs& inputs) {
  const std::string fileName = Utf8Prefix(FileNameOf(inputs.jobPath), kLabelBlockFileChars);
  const std::vector<std::string> lines = {Utf8Prefix(inputs.config.USERNAME, kLabelBlockNameChars),
                                          FormatFileLine(fileName, fileCaption),
                                          FormatTimeLine(inputs.printTime)};
  TextStrokeSet set;
  RenderLabelLines(set, lines, inputs.glyphs, inputs.prompt);
  PlaceLabelBlock(set, 0, 0);
  AppendAll(list, set.segments);
}

SegmentList LeaderPassStrokes(int pass, bool fileCaption, const JobGeometry& geometry,
                              const FrameInputs& inputs) {
  SegmentList list;
  AppendCleaningBars(list, pass, geometry, inputs.config);
  if (inputs.config.ENUSERNAME) AppendLabel(list, fileCaption, inputs);
  return list;
}

void RenderLeaderPasses(RasterEngine& engine, int passes, bool fileCaption,
                        const FrameInputs& inputs) {
  for (int p = 0; p < passes; ++p) {
    const SegmentList strokes = LeaderPassStrokes(p, fileCaption, *engine.geometry, inputs);
    RasteriseBand(engine, strokes, p, inputs.config);
    FinishPass(engine, p, p, inputs);
  }
}

}  // namespace

// --- Buffers ----------------------------------------------------------------------

bool LayOutRaster(JobGeometry& geometry, const PrintConfig& config) {
  const RowLayout layout = ComputeLayout(geometry, config);
  if (!LayoutFits(layout)) return false;
  StoreLayout(geometry, layout, config);
  return true;
}

// Sets `buffer` to `count` zeros, on large pages where the system gives them: a frame's
// buffers are megabytes, written whole at once, and a page fault for every 4 KiB of them
// costs more than clearing them.
template <typename T>
void AssignZeros(std::vector<T>& buffer, size_t count) {
  std::vector<T>().swap(buffer);
  buffer.reserve(count);
  AdviseLargePages(buffer.data(), buffer.data() + buffer.capacity());
  buffer.assign(count, T{0});
}

bool PrepareRaster(RasterEngine& engine, JobGeometry& geometry, const JobPlan& plan,
                   const PrintConfig& config) {
  ReleaseRaster(engine);
  if (!LayOutRaster(geometry, config)) return false;
  const RowLayout layout = ComputeLayout(geometry, config);
  engine.geometry = &geometry;
  engine.plan = &plan;
  engine.rowCount = static_cast<int32_t>(layout.rowCount);
  engine.slotProblemReported = false;
  const auto words = static_cast<size_t>(layout.firingWords);
  try {
    AssignZeros(engine.rows, static_cast<size_t>(layout.rowCount * layout.bytesPerRow));
    AssignZeros(engine.frame, words);
    AssignZeros(engine.spare, words);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

bool PrepareSecondRaster(RasterEngine& engine, const RasterEngine& model) {
  ReleaseRaster(engine);
  if (!model.HasPlan() || !model.HasBuffers()) return false;
  engine.geometry = model.geometry;
  engine.plan = model.plan;
  engine.rowCount = model.rowCount;
  engine.slotProblemReported = true;
  engine.countDots = model.countDots;
  try {
    AssignZeros(engine.rows, model.rows.size());
    AssignZeros(engine.frame, model.frame.size());
  } catch (const std::bad_alloc&) {
    ReleaseRaster(engine);
    return false;
  }
  return true;
}

void ReleaseRaster(RasterEngine& engine) {
  engine.rows = {};
  engine.firing = {};
  engine.frame = {};
  engine.spare = {};
  engine.rowCount = 0;
  engine.geometry = nullptr;
  engine.plan = nullptr;
}

// --- Drawing ----------------------------------------------------------------------

bool RasteriseBand(RasterEngine& engine, const SegmentList& strokes, int32_t bandIndex,
                   const PrintConfig& config) {
  if (!ClearRows(engine)) return false;
  if (!BandIsInJob(engine, bandIndex)) return true;
  const float top = BandTop(bandIndex, engine.geometry->bandHeight);
  for (const PlotSegment& s : strokes) {
    DrawLine(engine, s.x1, YInBand(s.y1, top), s.x2, YInBand(s.y2, top), config);
  }
  return true;
}

bool RasteriseJobBand(RasterEngine& engine, const BandStrokes& strokes, int32_t bandIndex,
                      const PrintConfig& config) {
  if (!ClearRows(engine)) return false;
  if (!BandIsInJob(engine, bandIndex)) return true;
  strokes.ForEach([&](const PlotSegment& s) { DrawLine(engine, s.x1, s.y1, s.x2, s.y2, config); });
  return true;
}

void DrawLine(RasterEngine& engine, float x1, float y1, float x2, float y2,
              const PrintConfig& config) {
  if (!engine.HasBuffers()) return;
  RasterStroke s{x1 * config.dotsPerUnit, y1 * config.rowsPerUnit, x2 * config.dotsPerUnit,
                 y2 * config.rowsPerUnit};
  // A stroke with an infinite or undefined end has no place on the paper.
  if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) ||
      !std::isfinite(s.y2)) {
    return;
  }
  if (s.y1 > s.y2) {
    std::swap(s.x1, s.x2);
    std::swap(s.y1, s.y2);
  }
  const int32_t width = config.ELineWidth;
  if (TruncateToInt32(s.x1 - s.x2) == 0) {
    DrawSameColumn(engine, s, width);
  } else if (TruncateToInt32(s.y1 - s.y2) == 0) {
    DrawSameRow(engine, s, width, config.XJUMP);
  } else if (std::llabs(int64_t{TruncateToInt32(s.x2 - s.x1)}) >=
             std::llabs(int64_t{TruncateToInt32(s.y2 - s.y1)})) {
    DrawFlat(engine, s, width);
  } else {
    DrawSteep(engine, s, width);
  }
}

void DrawPixelRun(RasterEngine& engine, int32_t start, int32_t row, int32_t length, int32_t gap) {
  if (!engine.HasBuffers() || engine.rowCount < 1 || length <= 0) return;
  const auto rowBytes = static_cast<int64_t>(engine.RowBytes());
  // Pixels left of column 0 are cut off; byte 0 starts at a byte boundary, so the parts
  // of the run from column 0 on come out as if the run had started further left.
  const int64_t from = std::max<int64_t>(start, 0);
  const int64_t to = std::min(int64_t{start} + length, rowBytes * kPixelsPerByte);
  if (from >= to) return;
  uint8_t* line = engine.Row(std::clamp(row, 0, engine.rowCount - 1));
  const int64_t firstWholeByte = (from + kPixelsPerByte - 1) / kPixelsPerByte;
  const int64_t endWholeByte = to / kPixelsPerByte;
  if (firstWholeByte >= endWholeByte) {
    SetPixels(line, from, to, gap);
    return;
  }
  SetPixels(line, from, firstWholeByte * kPixelsPerByte, gap);
  SetBytes(line, firstWholeByte, endWholeByte, gap);
  SetPixels(line, endWholeByte * kPixelsPerByte, to, gap);
}

// --- Frames -----------------------------------------------------------------------

void WriteFrameHeader(std::vector<uint16_t>& frame) {
  if (frame.size() < kFrameHeaderWords) return;
  size_t word = 0;
  for (size_t i = 0; i + 1 < kFrameMagic.size(); i += 2) {
    frame[word++] = static_cast<uint16_t>(static_cast<uint8_t>(kFrameMagic[i]) |
                                          static_cast<uint8_t>(kFrameMagic[i + 1]) << 8);
  }
  for (uint16_t sync : kFrameSync) frame[word++] = sync;
}

void PackPass(RasterEngine& engine, int pass) {
  const size_t words = std::min(engine.frame.size(), engine.firing.size());
  if (!engine.HasPlan() || words <= kFrameHeaderWords) return;
  const PackedWords packed{engine.firing.data(), engine.frame.data() + kFrameHeaderWords,
                           words - kFrameHeaderWords};
  const PassPacking packing = PackingOfPass(pass, *engine.plan);
  if (pass == 0 || packing.mask != 0) {
    Pack(packed, pass == 0, packing.mask, packing.down, packing.up);
  }
}

bool BuildFrame(RasterEngine& engine, int32_t firstBand, bool leaderPending,
                const FrameInputs& inputs) {
  if (!engine.HasPlan()) return false;
  const JobGeometry& geometry = *engine.geometry;
  if (geometry.widthSteps < 1 || geometry.lengthSteps < 1 || firstBand < 0 ||
      firstBand >= geometry.bandCount) {
    return false;
  }
  // Blank passes sent as if they were the job would feed paper without printing it.
  if (!HasFrameBuffers(engine)) return false;
  std::fill(engine.frame.begin(), engine.frame.end(), uint16_t{0});
  WriteFrameHeader(engine.frame);
  const int passes = engine.plan->passesPerFrame;
  if (leaderPending) {
    RenderLeaderPasses(engine, passes, passes == kCaptionedFramePasses, inputs);
    return true;
  }
  const BandStrokes noStrokes;
  for (int p = 0; p < passes; ++p) {
    const int64_t band = int64_t{firstBand} + p;
    const bool listed = band < static_cast<int64_t>(inputs.bands.size());
    const BandStrokes& strokes = listed ? inputs.bands[static_cast<size_t>(band)] : noStrokes;
    RasteriseJobBand(engine, strokes, Saturate(band), inputs.config);
    FinishPass(engine, Saturate(band), p, inputs);
  }
  return true;
}

bool RenderLeader(RasterEngine& engine, const FrameInputs& inputs) {
  if (!HasFrameBuffers(engine) || engine.plan == nullptr) return false;
  std::fill(engine.frame.begin(), engine.frame.end(), uint16_t{0});
  RenderLeaderPasses(engine, kLeaderPasses, false, inputs);
  return true;
}

SegmentList LeaderStrokes(int pass, int passes, const JobGeometry& geometry,
                          const FrameInputs& inputs) {
  return LeaderPassStrokes(pass, passes == kCaptionedFramePasses, geometry, inputs);
}

}  // namespace jetdesk
