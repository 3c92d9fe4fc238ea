#include "plotfile/HpglReader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>

#include "platform/LargePages.h"
#include "platform/PageRelease.h"
#include "platform/PageWarmer.h"
#include "plotfile/DxfReader.h"
#include "plotfile/HpglInterpreter.h"
#include "plotfile/HpglLexer.h"
#include "plotfile/PlotText.h"

namespace jetdesk {
namespace {

// Largest plot file read, bytes.
constexpr uintmax_t kMaxFileBytes = uintmax_t{1} << 32;
// Fewest bytes a stroke of a plot file takes ("PD1,2;" draws one in six; real files
// spend more on larger numbers).
constexpr uintmax_t kBytesPerStrokeAtLeast = 10;

// Files from this size on have the room of their strokes warmed on a second core while
// they are read, bytes.
constexpr uintmax_t kBytesWorthWarming = uintmax_t{8} << 20;
// Room warmed past the strokes read so far, bytes: about three chunks' worth of strokes.
constexpr size_t kWarmAheadBytes = size_t{4} << 20;

// Shift that puts the lowest corner of every drawing 2.5 mm inside the origin.
constexpr float kDrawingMargin = 100.0f;

// Why a load fails, as the user reads it.
constexpr const char* kOutOfMemory = "内存不足，无法读取图形！";
constexpr const char* kReadError = "读取文件出错！";

// One pass over the bytes of a plot file, fed in pieces: the lexer reads them, the
// interpreter draws what they say.
class PlotParser {
 public:
  PlotParser(PlotDrawing& drawing, PlotReaderContext& context) : interpreter_(drawing, context) {}

  // Follows the instructions in `data`. Unless `final`, it stops before an instruction
  // that might go on past the end of `data`, to be fed again with more bytes after it.
  // Returns the bytes used.
  size_t Feed(std::string_view data, bool final) {
    lexer_.Feed(data, final);
    HpglToken token;
    while (lexer_.Next(token)) {
      interpreter_.Apply(token);
      if (!interpreter_.Refusal().empty()) return lexer_.Used();
    }
    // A label waiting for its end is held whole; beyond the limit it can only fail.
    interpreter_.CheckUnfinishedLabel(lexer_.PendingLabelBytes());
    return lexer_.Used();
  }

  // Why the drawing cannot be held; empty while it can.
  const std::string& Refusal() const { return interpreter_.Refusal(); }

 private:
  HpglLexer lexer_;              // bytes to instructions
  HpglInterpreter interpreter_;  // instructions to strokes
};

// Moves the lowest corner to (100, 100) and, when asked, turns Y upside down.
void FinishDrawing(PlotDrawing& drawing) {
  Extents& box = drawing.extents;
  box = ComputeExtents(drawing.segments);
  const float shiftX = box.minX - kDrawingMargin;
  const float shiftY = box.minY - kDrawingMargin;
  for (PlotSegment& s : drawing.segments) {
    s.x1 -= shiftX;
    s.x2 -= shiftX;
    s.y1 -= shiftY;
    s.y2 -= shiftY;
  }
  box.maxX -= shiftX;
  box.maxY -= shiftY;
  box.minX = kDrawingMargin;
  box.minY = kDrawingMargin;
  if (!drawing.flipY) return;
  const float mirrorAt = box.maxY + kDrawingMargin;
  float newMaxY = 0;
  for (PlotSegment& s : drawing.segments) {
    s.y1 = mirrorAt - s.y1;
    s.y2 = mirrorAt - s.y2;
    newMaxY = std::max({newMaxY, s.y1, s.y2});
  }
  box.maxY = newMaxY;
}

// Reports a drawing that cannot be held; the drawing is left empty.
bool FailTooLarge(PlotDrawing& drawing, PlotReaderContext& context, std::string why) {
  Clear(drawing);
  context.lastError = std::move(why);
  return false;
}

// Room for the strokes a file of `bytes` bytes is likely to give, so that the list does not
// have to grow (and be held twice while it moves) on a large file. Untouched room costs
// address space only.
void ReserveForFile(PlotDrawing& drawing, uintmax_t bytes, size_t maxSegments) {
  const uintmax_t expected = std::min<uintmax_t>(bytes / kBytesPerStrokeAtLeast, maxSegments);
  try {
    drawing.segments.reserve(static_cast<size_t>(expected));
  } catch (const std::bad_alloc&) {
    // The list grows as it goes instead.
    return;
  }
  const PlotSegment* room = drawing.segments.data();
  AdviseLargePages(room, room + drawing.segments.capacity());
}

// The stroke list's room just past the strokes read so far made resident on a second
// core, so that the reader does not stop for fresh pages as it appends; on a large file
// that is much of its time. At the end the room warmed and never used is handed back.
class StrokeRoomWarmer {
 public:
  StrokeRoomWarmer(const SegmentList& strokes, uintmax_t fileBytes) : strokes_(strokes) {
    if (fileBytes >= kBytesWorthWarming) warmer_.emplace();
  }
  ~StrokeRoomWarmer() {
    if (!warmer_) return;
    warmer_.reset();
    ReleasePages(strokes_.data() + strokes_.size(), strokes_.data() + strokes_.capacity());
  }
  StrokeRoomWarmer(const StrokeRoomWarmer&) = delete;
  StrokeRoomWarmer& operator=(const StrokeRoomWarmer&) = delete;

  // Warms the room after the strokes held now.
  void WarmAhead() {
    if (!warmer_) return;
    const auto* end = reinterpret_cast<const char*>(strokes_.data() + strokes_.size());
    const auto* roomEnd = reinterpret_cast<const char*>(strokes_.data() + strokes_.capacity());
    warmer_->Warm(end, std::min(roomEnd, end + kWarmAheadBytes));
  }

 private:
  const SegmentList& strokes_;        // the list being appended to
  std::optional<PageWarmer> warmer_;  // only for a large file
};

// Reads `bytes` bytes (fewer at the end of the file) from `offset` of `file`. False on a
// read error.
bool ReadSampleAt(std::ifstream& file, uint64_t offset, size_t bytes, std::string& sample) {
  file.clear();
  file.seekg(static_cast<std::streamoff>(offset));
  sample.assign(bytes, '\0');
  file.read(sample.data(), static_cast<std::streamsize>(sample.size()));
  sample.resize(static_cast<size_t>(file.gcount()));
  return !file.bad();
}

// Reads the start of `file` and refuses it when it is not plot-file text, then puts the
// read position back at the start. What is judged is the text the reader interprets: a
// driver's NUL padding and printer-language wrappers ahead of it are passed over, however
// long. A file that is nothing but padding is judged by its first bytes.
bool CheckIsText(std::ifstream& file, std::string& error) {
  std::string sample;
  uint64_t offset = 0;
  for (;;) {
    if (!ReadSampleAt(file, offset, kPlotTextSampleBytes, sample)) {
      error = kReadError;
      return false;
    }
    const uint64_t preamble = PlotPreambleBytes(sample);
    const bool wholeSample = preamble >= sample.size();
    if (!wholeSample || sample.size() < kPlotTextSampleBytes) {
      sample.erase(0, static_cast<size_t>(std::min<uint64_t>(preamble, sample.size())));
      break;
    }
    offset += preamble;
  }
  if (sample.empty() && !ReadSampleAt(file, 0, kPlotTextSampleBytes, sample)) {
    error = kReadError;
    return false;
  }
  if (!LooksLikePlotText(sample)) {
    error = "文件不是HP-GL绘图文件，无法打印！（前 " + std::to_string(sample.size()) +
            " 个字节中有 " + std::to_string(CountControlBytes(sample)) + " 个控制字符）";
    return false;
  }
  file.clear();
  file.seekg(0);
  return true;
}

}  // namespace

bool ParsePlotData(PlotDrawing& drawing, std::string_view data, PlotReaderContext& context) {
  Clear(drawing);
  try {
    PlotParser parser(drawing, context);
    parser.Feed(data, true);
    if (!parser.Refusal().empty()) return FailTooLarge(drawing, context, parser.Refusal());
  } catch (const std::bad_alloc&) {
    return FailTooLarge(drawing, context, kOutOfMemory);
  }
  FinishDrawing(drawing);
  return true;
}

bool ParsePlotStream(PlotDrawing& drawing, std::istream& in, PlotReaderContext& context,
                     uintmax_t expectedBytes, size_t chunkBytes) {
  Clear(drawing);
  ReserveForFile(drawing, expectedBytes, context.maxSegments);
  chunkBytes = std::max<size_t>(chunkBytes, 1);
  try {
    StrokeRoomWarmer warmer(drawing.segments, expectedBytes);
    PlotParser parser(drawing, context);
    std::string pending;  // bytes read but not parsed yet: the start of an instruction
    for (bool final = false; !final;) {
      // Reading at least as much as is pending keeps an instruction that spans many
      // chunks (a label that never ends) from being scanned again for every chunk.
      const size_t want = std::max(chunkBytes, pending.size());
      const size_t have = pending.size();
      pending.resize(have + want);
      in.read(pending.data() + have, static_cast<std::streamsize>(want));
      pending.resize(have + static_cast<size_t>(in.gcount()));
      if (in.bad()) {
        Clear(drawing);
        context.lastError = kReadError;
        return false;
      }
      final = in.eof();
      warmer.WarmAhead();
      pending.erase(0, parser.Feed(pending, final));
      if (!parser.Refusal().empty()) return FailTooLarge(drawing, context, parser.Refusal());
    }
  } catch (const std::bad_alloc&) {
    return FailTooLarge(drawing, context, kOutOfMemory);
  }
  FinishDrawing(drawing);
  return true;
}

bool LoadPlotFile(PlotDrawing& drawing, const std::string& path, PlotReaderContext& context) {
  context.lastError.clear();
  context.dxfFacts.reset();
  if (path.size() < 4) {
    context.lastError = "未指定绘图文件";
    return false;
  }
  std::ifstream file;
  for (int attempt = 0;; ++attempt) {
    // A FIFO would hold the open until someone writes to it; only plain files are plot
    // files. Something still missing may be on its way, so that alone is waited for.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
      context.lastError = path + " 不是普通文件，无法读取！";
      return false;
    }
    file.open(path, std::ios::binary);
    if (file.is_open()) break;
    if (attempt == kOpenRetries) {
      context.lastError = "无法打开文件 " + path;
      return false;
    }
    context.clock.SleepMs(kOpenRetryPauseMs);
  }
  drawing.sourcePath = path;
  Clear(drawing);

  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxFileBytes) {
    context.lastError = error ? "无法读取文件大小 " + path : path + " 超过 4 GiB，无法读取！";
    return false;
  }
  if (const DxfKind dxf = DxfKindOf(file); dxf != DxfKind::kNotDxf || HasDxfName(path)) {
    const bool read = ReadDxf(drawing, file, dxf, context);
    if (read) FinishDrawing(drawing);
    if (!read) context.lastError = path + ": " + context.lastError;
    return read;
  }
  if (!CheckIsText(file, context.lastError) ||
      !ParsePlotStream(drawing, file, context, size, kReadChunkBytes)) {
    context.lastError = path + ": " + context.lastError;
    return false;
  }
  return true;
}

bool PlotFileIsText(const std::string& path, std::string& why) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    why = kReadError;
    return false;
  }
  return CheckIsText(file, why);
}

}  // namespace jetdesk
