#include "plotfile/HpglReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <numbers>

#include "platform/Numeric.h"
#include "platform/TextCodec.h"
#include "plotfile/TextStrokes.h"

namespace jetdesk {
namespace {

constexpr char kEtx = 3;
constexpr char kEot = 4;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;

// Files that begin with this header speak the M (move) / D (draw) dialect.
constexpr std::string_view kAltDialectHeader = "A,$60";
// The header and the one separator after it.
constexpr size_t kAltDialectHeaderLength = 6;

// Plot units per centimetre of SI character height, as the label height is compared.
constexpr double kSiCentimetresToUnits = 47.24409448818898;
// At most this many characters of a PG page number are read.
constexpr size_t kMaxPageNumberChars = 40;

// Drawn share of each dash period, in percent, by line type 0 to 7.
constexpr int kDashPercent[] = {0, 0, 50, 70, 80, 70, 50, 70};
// Line types outside the table (negative ones use their magnitude) draw half of
// each period: a visible dash pattern rather than nothing or a solid line.
constexpr int kUnknownDashPercent = 50;
// Each dash period is this many times the LT length, in plot units.
constexpr float kDashPeriodPerLength = 8.0f;

// Coordinates beyond this many plot units (25 km) are clamped: no roll is that long,
// and it keeps every later computation finite.
constexpr double kMaxCoordinate = 1e9;
// Largest number of strokes a drawing may hold (2 GiB of segments).
constexpr size_t kMaxSegments = size_t{1} << 27;
// Largest plot file read into memory, bytes.
constexpr uintmax_t kMaxFileBytes = uintmax_t{1} << 32;

// Shift that puts the lowest corner of every drawing 2.5 mm inside the origin.
constexpr float kDrawingMargin = 100.0f;

bool IsCommandLetter(char c) {
  return (c >= 'B' && c <= 'Y') || (c >= 'b' && c <= 'y');
}
bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads as many leading characters as form a decimal number (sign, digits, point,
// digits); no number gives 0. Results are clamped to +-kMaxCoordinate.
double ParseDecimal(std::string_view text) {
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Whole numbers of up to 15 digits, by far the common case, skip the general parser.
  uint64_t whole = 0;
  size_t digits = 0;
  while (i + digits < text.size() && IsDigit(text[i + digits]) && digits < 15) {
    whole = whole * 10 + static_cast<uint64_t>(text[i + digits] - '0');
    ++digits;
  }
  double value;
  const size_t next = i + digits;
  if (next == text.size() || (text[next] != '.' && !IsDigit(text[next]))) {
    value = static_cast<double>(whole);
  } else {
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    if (first == last || *first == '-' || *first == '+') return 0.0;
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
    if (error == std::errc::result_out_of_range) {
      value = kMaxCoordinate;
    } else if (error != std::errc()) {
      return 0.0;
    }
    (void)end;
  }
  if (value > kMaxCoordinate) value = kMaxCoordinate;
  return negative ? -value : value;
}

// Direction of (run, rise) in degrees, 0 up to 360, counter-clockwise from +X.
float DirectionDegrees(double run, double rise) {
  if (run == 0) return rise > 0 ? 90.0f : 270.0f;
  double degrees = std::atan2(rise, run) * 180.0 / std::numbers::pi;
  if (degrees < 0) degrees += 360.0;
  if (degrees >= 360.0) degrees -= 360.0;
  return static_cast<float>(degrees);
}

int DashPercent(float dashType) {
  int32_t type = TruncateToInt32(dashType);
  if (type < 0) type = type == INT32_MIN ? INT32_MAX : -type;
  return type < static_cast<int32_t>(std::size(kDashPercent)) ? kDashPercent[type]
                                                              : kUnknownDashPercent;
}

// One pass over the bytes of a plot file, producing strokes into a drawing.
class PlotParser {
 public:
  PlotParser(PlotDrawing& drawing, PlotReaderContext& context)
      : drawing_(drawing), context_(context) {
    instruction_.reserve(256);
    fieldChars_.reserve(256);
  }

  // Parses every instruction. Returns false when the drawing grew beyond what can be held.
  bool Run(std::string_view data) {
    data_ = data;
    scan_ = 0;
    while (scan_ < data_.size() && !tooLarge_) {
      DetectAltDialect();
      if (scan_ >= data_.size()) break;
      const size_t start = scan_;
      char last = Collect();
      Process(last, start);
    }
    return !tooLarge_;
  }

 private:
  void DetectAltDialect() {
    if (altDialect_ || data_.substr(0, kAltDialectHeader.size()) != kAltDialectHeader) return;
    scan_ = std::min(scan_ + kAltDialectHeaderLength, data_.size());
    altDialect_ = true;
  }

  bool InLabel() const {
    return instruction_.size() >= 2 && instruction_[0] == 'L' && instruction_[1] == 'B';
  }
  bool StartsWith(std::string_view prefix) const {
    return std::string_view(instruction_).substr(0, prefix.size()) == prefix;
  }

  // Gathers one instruction into instruction_; returns the last byte taken.
  char Collect() {
    instruction_.clear();
    for (;;) {
      const char c = data_[scan_++];
      if (c != kCarriageReturn && c != kLineFeed) instruction_.push_back(c);
      const bool more = scan_ < data_.size();
      const bool letterNext = more && IsCommandLetter(data_[scan_]);
      if (c == ',' && letterNext && !InLabel()) return c;
      if (IsNumberChar(c) && letterNext && !InLabel() && !LabelGoesOn()) {
        instruction_.push_back(';');
        return c;
      }
      if (c == ';' && !InLabel()) return c;
      if (c == kEtx || c == kEot || c == kLineFeed) return c;
      if (!more) {
        instruction_.push_back(';');
        return c;
      }
    }
  }

  // A number followed by a letter does not end a label that starts with PD.
  bool LabelGoesOn() const {
    const size_t n = instruction_.size();
    if (n < 2) return true;
    if (n >= 4) return StartsWith("PDLB") || StartsWith("LB");
    return StartsWith("LB");
  }

  void Process(char last, size_t start) {
    if (instruction_.size() < 3) return;
    if (last == kEtx || last == kLineFeed || last == ',' || last == kEot) {
      instruction_.push_back(';');
    }
    if (instruction_.size() >= 4 && StartsWith("PDLB")) {
      penUp_ = false;
      instruction_.erase(0, 2);
    }
    if (StartsWith("PUSP")) {
      penUp_ = true;
      return;
    }
    if (altDialect_) RewriteAltDialect();
    instruction_[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(instruction_[0])));
    instruction_[1] = static_cast<char>(std::toupper(static_cast<unsigned char>(instruction_[1])));

    if (StartsWith("VS5")) {
      pageVariant_ = true;
      return;
    }
    const std::string_view mnemonic(instruction_.data(), 2);
    if (mnemonic == "PG") return HandlePageAdvance();
    if (mnemonic == "LB") {
      if (instruction_.size() > 4) HandleLabel(last);
      return;
    }
    if (mnemonic == "PU") penUp_ = true;
    if (mnemonic == "PD") penUp_ = false;
    if (mnemonic == "LT" && instruction_[2] == ';') dashed_ = false;
    const bool takesParameters = mnemonic == "PU" || mnemonic == "PD" || mnemonic == "PA" ||
                                 mnemonic == "DI" || mnemonic == "IP" || mnemonic == "SC" ||
                                 mnemonic == "LT" || mnemonic == "SI";
    if (!takesParameters || instruction_.size() < 6) return;

    ScanParameters();
    RewindOverTrailingMnemonic(start);
    ApplyPairs(mnemonic);
  }

  // M becomes PU and D becomes PD everywhere in the instruction, label text included.
  void RewriteAltDialect() {
    rewritten_.clear();
    for (char c : instruction_) {
      if (c == 'D' || c == 'd') {
        rewritten_ += "PD";
      } else if (c == 'M' || c == 'm') {
        rewritten_ += "PU";
      } else {
        rewritten_.push_back(c);
      }
    }
    instruction_.swap(rewritten_);
  }

  void HandlePageAdvance() {
    const size_t n = instruction_.size();
    if (pageVariant_) {
      const std::string_view number =
          std::string_view(instruction_).substr(2, std::min(n - 3, kMaxPageNumberChars));
      pageOffset_ = TruncateToInt32(ParseDecimal(number) + pageOffset_);
    } else if (n == 3) {
      pageOffset_ = TruncateToInt32(pageOffset_ + static_cast<double>(positionX_));
    }
  }

  void HandleLabel(char last) {
    size_t end = instruction_.size() - 1;  // drop the ';' that closes every instruction
    if (last == kEtx || last == kEot) --end;
    const std::string_view bytes = std::string_view(instruction_).substr(2, end - 2);
    TextRequest request;
    request.height = drawing_.labelHeight;
    request.x = TruncateToInt32(positionX_);
    request.y = TruncateToInt32(positionY_);
    request.text = Gb18030ToUtf8(bytes);
    request.angle = labelAngle_;
    RenderTextStrokes(drawing_.segments, drawing_.extents, request, TextBoxStart::kAsItStands,
                      context_.glyphs, context_.prompt);
    if (drawing_.segments.size() > kMaxSegments) tooLarge_ = true;
  }

  // Splits the bytes between the mnemonic and the final byte into number fields.
  void ScanParameters() {
    fieldChars_.clear();
    fields_.clear();
    size_t fieldStart = 0;
    const size_t end = instruction_.size() - 1;
    for (size_t i = 2; i < end; ++i) {
      const char c = instruction_[i];
      if (c == ',' || c == ' ') {
        if (fieldChars_.size() > fieldStart) {
          fields_.push_back({fieldStart, fieldChars_.size() - fieldStart});
          fieldStart = fieldChars_.size();
        }
      } else if (IsNumberChar(c)) {
        fieldChars_.push_back(c);
      }
    }
    if (fieldChars_.size() > fieldStart) {
      fields_.push_back({fieldStart, fieldChars_.size() - fieldStart});
    }
  }

  // "PU100,100 PD;" carries a second mnemonic at its end: read it again on its own.
  void RewindOverTrailingMnemonic(size_t start) {
    const size_t n = instruction_.size();
    const std::string_view tail = std::string_view(instruction_).substr(n - 3, 2);
    if (tail != "PA" && tail != "PD" && tail != "PU") return;
    // Always leave the rewind at least one byte past where this instruction began.
    scan_ = std::max(scan_ >= 3 ? scan_ - 3 : 0, start + 1);
  }

  double FieldValue(size_t index) const {
    const Field& f = fields_[index];
    return ParseDecimal(std::string_view(fieldChars_).substr(f.start, f.length));
  }

  void ApplyPairs(std::string_view mnemonic) {
    const bool isMove = mnemonic == "PA" || mnemonic == "PD" || mnemonic == "PU";
    // The page offset moves positions; it has no business in angles or line types.
    const bool isPosition = isMove || mnemonic == "IP" || mnemonic == "SC";
    for (size_t i = 0, pair = 0; i < fields_.size() && !tooLarge_; i += 2, ++pair) {
      const double x = FieldValue(i) + (isPosition ? pageOffset_ : 0);
      const double y = i + 1 < fields_.size() ? FieldValue(i + 1) : lastY_;
      lastY_ = y;
      if (isMove) {
        MoveTo(x, y, mnemonic != "PU");
        continue;
      }
      if (mnemonic == "DI") {
        labelAngle_ = DirectionDegrees(x, y);
        return;
      }
      if (mnemonic == "IP") {
        if (pair == 0) {
          SetPosition(x, y);
          continue;
        }
        scaleP2X_ = static_cast<float>(x);
        scaleP2Y_ = static_cast<float>(y);
        return;
      }
      if (mnemonic == "SC") {
        if (pair == 0) {
          scaleMaxX_ = static_cast<float>(y);
          SetPosition(x, y);
          continue;
        }
        scaleMaxY_ = static_cast<float>(y);
        ApplyScaling();
        return;
      }
      if (mnemonic == "LT") {
        dashType_ = static_cast<float>(x);
        dashLength_ = static_cast<float>(y);
        dashed_ = true;
        return;
      }
      if (mnemonic == "SI") {
        const double height = y * kSiCentimetresToUnits;
        if (height > drawing_.labelHeight) drawing_.labelHeight = TruncateToInt32(height);
        return;
      }
    }
  }

  void SetPosition(double x, double y) {
    positionX_ = static_cast<float>(x) * drawing_.scaleX;
    positionY_ = static_cast<float>(y) * drawing_.scaleY;
  }

  void MoveTo(double x, double y, bool mayDraw) {
    const float fromX = positionX_;
    const float fromY = positionY_;
    SetPosition(x, y);
    if (!mayDraw || penUp_) return;
    if (dashed_) {
      AppendDashed(fromX, fromY, positionX_, positionY_);
    } else {
      Append({fromX, fromY, positionX_, positionY_});
    }
  }

  void ApplyScaling() {
    constexpr float kMinScaleValue = 0.001f;
    if (scaleMaxX_ >= kMinScaleValue && scaleMaxY_ >= kMinScaleValue &&
        scaleP2X_ >= kMinScaleValue && scaleP2Y_ >= kMinScaleValue) {
      drawing_.scaleX = drawing_.scaleX * scaleP2X_ / scaleMaxX_;
      drawing_.scaleY = drawing_.scaleY * scaleP2Y_ / scaleMaxY_;
    }
  }

  void Append(const PlotSegment& segment) {
    if (drawing_.segments.size() >= kMaxSegments) {
      tooLarge_ = true;
      return;
    }
    drawing_.segments.push_back(segment);
  }

  // Breaks a stroke into dashes: per period a drawn share, then a closing piece.
  void AppendDashed(float x1, float y1, float x2, float y2) {
    if (dashLength_ <= 0) return;
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    const int64_t periods = TruncateToInt64(length / (dashLength_ * kDashPeriodPerLength));
    if (periods < 0 || static_cast<uint64_t>(periods) >= kMaxSegments - drawing_.segments.size()) {
      tooLarge_ = periods > 0;
      return;
    }
    const float fraction = static_cast<float>(DashPercent(dashType_)) * 0.01f;
    float stepX = 0;
    float stepY = 0;
    if (periods >= 1) {
      stepX = dx / static_cast<float>(periods);
      stepY = dy / static_cast<float>(periods);
    }
    for (int64_t i = 0; i < periods; ++i) {
      const float from = static_cast<float>(i);
      const float to = from + fraction;
      Append({x1 + from * stepX, y1 + from * stepY, x1 + to * stepX, y1 + to * stepY});
    }
    const float all = static_cast<float>(periods);
    Append({x1 + all * stepX, y1 + all * stepY, x2, y2});
  }

  struct Field {
    size_t start;   // first character in fieldChars_
    size_t length;  // characters
  };

  PlotDrawing& drawing_;
  PlotReaderContext& context_;
  std::string_view data_;  // the whole file
  size_t scan_ = 0;        // next byte to take, index into data_
  bool tooLarge_ = false;  // the drawing outgrew kMaxSegments

  std::string instruction_;    // bytes of the instruction being handled
  std::string rewritten_;      // scratch for the M/D dialect rewrite
  std::string fieldChars_;     // characters of all number fields, back to back
  std::vector<Field> fields_;  // the number fields of the instruction

  bool penUp_ = true;         // strokes only while the pen is down
  float positionX_ = 0;       // pen position, plot units after scaling
  float positionY_ = 0;       // pen position, plot units after scaling
  int32_t pageOffset_ = 0;    // added to X of every position, plot units
  bool pageVariant_ = false;  // VS5 seen: PG carries the page offset itself
  bool dashed_ = false;       // strokes are broken into dashes
  float dashType_ = 0;        // LT line type
  float dashLength_ = 0;      // LT pattern length
  float labelAngle_ = 0;      // label direction, degrees counter-clockwise
  bool altDialect_ = false;   // the file speaks the M/D dialect
  double lastY_ = 0;          // Y of the previous pair, for a lone last field
  float scaleP2X_ = 0;        // second IP point, X
  float scaleP2Y_ = 0;        // second IP point, Y
  float scaleMaxX_ = 0;       // X maximum of the last SC
  float scaleMaxY_ = 0;       // Y maximum of the last SC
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

}  // namespace

bool ParsePlotData(PlotDrawing& drawing, std::string_view data, PlotReaderContext& context) {
  Clear(drawing);
  try {
    PlotParser parser(drawing, context);
    if (!parser.Run(data)) {
      Clear(drawing);
      context.lastError = "the drawing has more strokes than can be held";
      return false;
    }
  } catch (const std::bad_alloc&) {
    Clear(drawing);
    context.lastError = "not enough memory to hold the drawing";
    return false;
  }
  FinishDrawing(drawing);
  return true;
}

bool LoadPlotFile(PlotDrawing& drawing, const std::string& path, PlotReaderContext& context) {
  context.lastError.clear();
  if (path.size() < 4) {
    context.lastError = "no plot file path given";
    return false;
  }
  std::ifstream file;
  for (int attempt = 0;; ++attempt) {
    file.open(path, std::ios::binary);
    if (file.is_open()) break;
    if (attempt == kOpenRetries) {
      context.lastError = "cannot open " + path;
      return false;
    }
    context.clock.SleepMs(kOpenRetryPauseMs);
  }
  drawing.sourcePath = path;
  Clear(drawing);

  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxFileBytes) {
    context.lastError = error ? "cannot read the size of " + path
                              : path + " is larger than the 4 GiB a plot file may have";
    return false;
  }
  std::unique_ptr<char[]> bytes(new (std::nothrow) char[size + 1]);
  if (!bytes) {
    context.lastError = "not enough memory to read " + path;
    return false;
  }
  file.read(bytes.get(), static_cast<std::streamsize>(size));
  if (static_cast<uintmax_t>(file.gcount()) != size) {
    context.lastError = "short read from " + path;
    return false;
  }
  file.close();
  bytes[size] = 0;
  return ParsePlotData(drawing, std::string_view(bytes.get(), size), context);
}

}  // namespace jetdesk
