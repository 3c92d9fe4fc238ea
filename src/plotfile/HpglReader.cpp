#include "plotfile/HpglReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <numbers>
#include <optional>

#include "platform/Numeric.h"
#include "platform/TextCodec.h"
#include "plotfile/PlotText.h"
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

// Digits of one number that the fast path for plain moves reads; longer ones go the
// general way.
constexpr size_t kPlainMoveDigits = 15;
// Label height per centimetre of SI character height: 1200 / 25.4, not the 400 plot
// units of a centimetre, so an SI height raises the label height far less than its size on
// paper would. Kept, since the labels of existing markers are drawn at these heights.
constexpr double kSiCentimetresToLabelHeight = 47.24409448818898;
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
// Largest plot file read, bytes.
constexpr uintmax_t kMaxFileBytes = uintmax_t{1} << 32;
// Fewest bytes a stroke of a plot file takes ("PD1,2;" draws one in six; real files
// spend more on larger numbers).
constexpr uintmax_t kBytesPerStrokeAtLeast = 10;

// Shift that puts the lowest corner of every drawing 2.5 mm inside the origin.
constexpr float kDrawingMargin = 100.0f;

// Longest GB18030 character, bytes: a label with more bytes than this many per allowed
// character is too long before it is decoded.
constexpr size_t kMaxBytesPerLabelChar = 4;
constexpr size_t kMaxLabelBytes = kMaxLabelChars * kMaxBytesPerLabelChar;

// Why a load fails, as the user reads it.
constexpr const char* kOutOfMemory = "内存不足，无法读取图形！";
constexpr const char* kReadError = "读取文件出错！";

std::string LabelTooLongMessage() {
  return "标注文字太长，无法打印！（一个标注最多 " + std::to_string(kMaxLabelChars) + " 个字符）";
}

std::string TooManyStrokesMessage(size_t maxSegments) {
  return "图形线段太多，无法打印！（最多 " + std::to_string(maxSegments) + " 条）";
}

bool IsUtf8Lead(char c) {
  return (static_cast<uint8_t>(c) & 0xC0) != 0x80;
}

constexpr bool IsCommandLetter(char c) {
  return (c >= 'B' && c <= 'Y') || (c >= 'b' && c <= 'y');
}
constexpr bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}
constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// What a byte can do to the collection of an instruction, as bit flags.
enum ByteClass : uint8_t {
  kNumberByte = 1,     // digit, '.', '-', '+': ends an instruction before a letter
  kLetterByte = 2,     // 'B' to 'Y' and 'b' to 'y': starts an instruction
  kCommaByte = 4,      // ends an instruction before a letter, itself included
  kSemicolonByte = 8,  // ends an instruction outside labels
  kEndByte = 16,       // ETX, EOT and LF end an instruction, also in labels
  kLineBreakByte = 32  // CR and LF are never stored
};

constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    uint8_t flags = 0;
    if (IsNumberChar(ch)) flags |= kNumberByte;
    if (IsCommandLetter(ch)) flags |= kLetterByte;
    if (ch == ',') flags |= kCommaByte;
    if (ch == ';') flags |= kSemicolonByte;
    if (ch == kEtx || ch == kEot || ch == kLineFeed) flags |= kEndByte;
    if (ch == kCarriageReturn || ch == kLineFeed) flags |= kLineBreakByte;
    classes[static_cast<size_t>(c)] = flags;
  }
  return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

uint8_t ClassOf(char c) {
  return kByteClasses[static_cast<uint8_t>(c)];
}

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads as many leading characters as form a decimal number (sign, digits, point,
// digits); no number gives 0. Results are clamped to +-kMaxCoordinate.
double ParseDecimal(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // Whole numbers of up to 15 digits, by far the common case, skip the general parser.
  constexpr ptrdiff_t kFastDigits = 15;
  const char* const stop = p + std::min(end - p, kFastDigits);
  const char* q = p;
  uint64_t whole = 0;
  while (q < stop && IsDigit(*q)) whole = whole * 10 + static_cast<uint64_t>(*q++ - '0');
  double value;
  if (q == end || (*q != '.' && !IsDigit(*q))) {
    value = static_cast<double>(whole);
  } else {
    if (p == end || *p == '-' || *p == '+') return 0.0;
    const std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
      value = kMaxCoordinate;
    } else if (result.ec != std::errc()) {
      return 0.0;
    }
  }
  if (value > kMaxCoordinate) value = kMaxCoordinate;
  return negative ? -value : value;
}

// Keeps a scaled coordinate finite: repeated SC can scale far past any roll (and an
// infinite scale times 0 is not a number).
float ClampCoordinate(float value) {
  constexpr auto kLimit = static_cast<float>(kMaxCoordinate);
  if (std::isnan(value)) return 0.0f;
  return std::clamp(value, -kLimit, kLimit);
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

// Two-letter mnemonic as one number, for switching on it.
constexpr uint16_t Mnemonic(char a, char b) {
  return static_cast<uint16_t>(static_cast<uint8_t>(a) << 8 | static_cast<uint8_t>(b));
}
constexpr uint16_t kPA = Mnemonic('P', 'A');
constexpr uint16_t kPD = Mnemonic('P', 'D');
constexpr uint16_t kPU = Mnemonic('P', 'U');
constexpr uint16_t kPG = Mnemonic('P', 'G');
constexpr uint16_t kLB = Mnemonic('L', 'B');
constexpr uint16_t kLT = Mnemonic('L', 'T');
constexpr uint16_t kDI = Mnemonic('D', 'I');
constexpr uint16_t kIP = Mnemonic('I', 'P');
constexpr uint16_t kSC = Mnemonic('S', 'C');
constexpr uint16_t kSI = Mnemonic('S', 'I');

// One pass over the bytes of a plot file, producing strokes into a drawing.
class PlotParser {
 public:
  PlotParser(PlotDrawing& drawing, PlotReaderContext& context)
      : drawing_(drawing), context_(context) {
    instruction_.reserve(256);
    fieldChars_.reserve(256);
    values_.reserve(64);
  }

  // Parses every instruction. Returns false when the drawing grew beyond what can be held.
  // Parses the instructions in `data`. Unless `final`, it stops before an instruction
  // that might go on past the end of `data`, to be fed again with more bytes after it.
  // Returns the bytes used.
  size_t Feed(std::string_view data, bool final) {
    data_ = data;
    final_ = final;
    scan_ = 0;
    // The header can only match at the very start of the file.
    if (!headerChecked_) {
      if (data_.size() < kAltDialectHeader.size() && !final_) return 0;
      headerChecked_ = true;
      if (data_.substr(0, kAltDialectHeader.size()) == kAltDialectHeader) {
        scan_ = std::min(kAltDialectHeaderLength, data_.size());
        altDialect_ = true;
      }
    }
    while (scan_ < data_.size() && refusal_.empty()) {
      if (!altDialect_ && TakePlainMove()) continue;
      const size_t start = scan_;
      const std::optional<char> last = Collect();
      if (!last) {
        // A label waiting for its end is held whole; beyond the limit it can only fail.
        if (PendingLabelBytes() > kMaxLabelBytes) refusal_ = LabelTooLongMessage();
        break;
      }
      Process(*last, start);
    }
    return scan_;
  }

  // Why the drawing cannot be held (too many strokes, a label too long); empty while it
  // can. Once set, nothing more is added.
  const std::string& Refusal() const { return refusal_; }

 private:
  bool StartsWith(std::string_view prefix) const {
    return std::string_view(instruction_).substr(0, prefix.size()) == prefix;
  }

  // Bytes of label text not fed whole yet, from the scan position; 0 when no label is
  // pending. Carriage returns before the mnemonic are never stored, so they are skipped.
  size_t PendingLabelBytes() const {
    std::string_view pending = data_.substr(scan_);
    while (!pending.empty() && pending.front() == kCarriageReturn) pending.remove_prefix(1);
    for (std::string_view mnemonic : {"LB", "PDLB"}) {
      if (pending.substr(0, mnemonic.size()) == mnemonic) return pending.size() - mnemonic.size();
    }
    return 0;
  }

  void RefuseTooManyStrokes() { refusal_ = TooManyStrokesMessage(context_.maxSegments); }

  // Most of a large plot file is PA, PD and PU with whole numbers, such as "PD1234,-56;".
  // Such an instruction ends at its ';' whatever follows, so it is read here in one
  // pass, with exactly the effect the general collection and processing would have.
  // Returns false, having changed nothing, for anything else.
  bool TakePlainMove() {
    const char* bytes = data_.data();
    const size_t size = data_.size();
    size_t i = scan_;
    if (size - i < 3 || AsciiUpper(bytes[i]) != 'P') return false;
    const char letter = AsciiUpper(bytes[i + 1]);
    if (letter != 'A' && letter != 'D' && letter != 'U') return false;
    i += 2;
    values_.clear();
    for (;;) {
      if (i == size) return false;
      if (bytes[i] == ';' && values_.empty()) break;  // a bare "PD;"
      const bool negative = bytes[i] == '-';
      if (negative) ++i;
      const size_t digitsStart = i;
      uint64_t whole = 0;
      while (i < size && IsDigit(bytes[i]) && i - digitsStart < kPlainMoveDigits) {
        whole = whole * 10 + static_cast<uint64_t>(bytes[i++] - '0');
      }
      if (i == digitsStart || i == size) return false;
      const double value = std::min(static_cast<double>(whole), kMaxCoordinate);
      values_.push_back(negative ? -value : value);
      if (bytes[i] == ';') break;
      if (bytes[i] != ',') return false;
      ++i;
    }
    const size_t length = i + 1 - scan_;  // with the ';'
    scan_ = i + 1;
    const uint16_t mnemonic = Mnemonic('P', letter);
    if (mnemonic == kPU) penUp_ = true;
    if (mnemonic == kPD) penUp_ = false;
    // As in the general path, fewer than six bytes carry no parameters.
    if (length >= 6) ApplyPairs(mnemonic);
    return true;
  }

  // Gathers one instruction into instruction_ (CR and LF are never stored) and moves the
  // scan position past it; returns the last byte taken. Returns nothing, leaving the scan
  // position alone, when the instruction may go on in bytes not fed yet.
  std::optional<char> Collect() {
    const char* bytes = data_.data();
    const size_t size = data_.size();
    size_t i = scan_;
    size_t stored = 0;          // bytes the instruction holds so far, up to sizeof head
    char head[4] = {};          // its first four bytes
    bool sawLineBreak = false;  // a CR or LF has to be left out of the copy
    bool closeWithSemicolon = false;
    char c;
    for (;;) {
      c = bytes[i++];
      const uint8_t flags = ClassOf(c);
      if (flags & kLineBreakByte) {
        sawLineBreak = true;
      } else if (stored < sizeof head) {
        head[stored++] = c;
      }
      if (flags != 0) {
        // Which rules apply depends only on the first bytes, and settles after four.
        const bool inLabel = stored >= 2 && head[0] == 'L' && head[1] == 'B';
        if (flags & kEndByte) break;
        if (!inLabel) {
          if (flags & kSemicolonByte) break;
          if ((flags & (kCommaByte | kNumberByte)) && i < size &&
              (ClassOf(bytes[i]) & kLetterByte)) {
            if (flags & kCommaByte) break;
            if (!LabelGoesOn(stored, head)) {
              closeWithSemicolon = true;
              break;
            }
          }
        }
      }
      if (i == size) {
        if (!final_) return std::nullopt;
        closeWithSemicolon = true;
        break;
      }
    }
    const size_t length = i - scan_;
    instruction_.resize(length);
    char* out = instruction_.data();
    if (!sawLineBreak) {
      std::memcpy(out, bytes + scan_, length);
    } else {
      size_t kept = 0;
      for (size_t j = scan_; j < i; ++j) {
        if (!(ClassOf(bytes[j]) & kLineBreakByte)) out[kept++] = bytes[j];
      }
      instruction_.resize(kept);
    }
    if (closeWithSemicolon) instruction_.push_back(';');
    scan_ = i;
    return c;
  }

  // A number followed by a letter does not end a label that starts with PD. `stored`
  // counts the instruction's bytes up to four.
  static bool LabelGoesOn(size_t stored, const char (&head)[4]) {
    if (stored < 2) return true;
    const bool label = head[0] == 'L' && head[1] == 'B';
    if (stored < 4) return label;
    return label || (head[0] == 'P' && head[1] == 'D' && head[2] == 'L' && head[3] == 'B');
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
    instruction_[0] = AsciiUpper(instruction_[0]);
    instruction_[1] = AsciiUpper(instruction_[1]);

    if (StartsWith("VS5")) {
      pageVariant_ = true;
      return;
    }
    const uint16_t mnemonic = Mnemonic(instruction_[0], instruction_[1]);
    switch (mnemonic) {
      case kPG:
        return HandlePageAdvance();
      case kLB:
        if (instruction_.size() > 4) HandleLabel(last);
        return;
      case kPU:
        penUp_ = true;
        break;
      case kPD:
        penUp_ = false;
        break;
      case kLT:
        if (instruction_[2] == ';') dashed_ = false;
        break;
      case kPA:
      case kDI:
      case kIP:
      case kSC:
      case kSI:
        break;
      default:
        return;
    }
    if (instruction_.size() < 6) return;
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
    if (bytes.size() > kMaxLabelBytes) {
      refusal_ = LabelTooLongMessage();
      return;
    }
    TextRequest request;
    request.height = drawing_.labelHeight;
    request.x = TruncateToInt32(positionX_);
    request.y = TruncateToInt32(positionY_);
    request.text = Gb18030ToUtf8(bytes);
    request.angle = labelAngle_;
    if (static_cast<size_t>(std::count_if(request.text.begin(), request.text.end(), IsUtf8Lead)) >
        kMaxLabelChars) {
      refusal_ = LabelTooLongMessage();
      return;
    }
    RenderTextStrokes(drawing_.segments, drawing_.extents, request, TextBoxStart::kAsItStands,
                      context_.glyphs, context_.prompt);
    if (drawing_.segments.size() > context_.maxSegments) RefuseTooManyStrokes();
  }

  // Reads the number fields between the mnemonic and the final byte into values_. A
  // separator (',' or ' ') ends a field that is not empty; bytes other than digits,
  // '.', '-' and '+' are dropped, so "1x2" is the field "12".
  void ScanParameters() {
    values_.clear();
    const char* text = instruction_.data();
    const size_t end = instruction_.size() - 1;
    size_t first = 0;     // start of the field in text while it is one unbroken run
    size_t last = 0;      // end of that run
    bool copied = false;  // a dropped byte split the field: it lives in fieldChars_
    auto finishField = [&] {
      if (copied) {
        values_.push_back(ParseDecimal(fieldChars_));
      } else if (last > first) {
        values_.push_back(ParseDecimal(std::string_view(text + first, last - first)));
      }
      first = last = 0;
      copied = false;
    };
    for (size_t i = 2; i < end; ++i) {
      const char c = text[i];
      if (c == ',' || c == ' ') {
        finishField();
      } else if (IsNumberChar(c)) {
        if (copied) {
          fieldChars_.push_back(c);
        } else if (last == first) {
          first = i;
          last = i + 1;
        } else if (last == i) {
          ++last;
        } else {
          fieldChars_.assign(text + first, last - first);
          fieldChars_.push_back(c);
          copied = true;
        }
      }
    }
    finishField();
  }

  // "PU100,100 PD;" carries a second mnemonic at its end: read it again on its own.
  void RewindOverTrailingMnemonic(size_t start) {
    const size_t n = instruction_.size();
    const std::string_view tail = std::string_view(instruction_).substr(n - 3, 2);
    if (tail != "PA" && tail != "PD" && tail != "PU") return;
    // Always leave the rewind at least one byte past where this instruction began.
    scan_ = std::max(scan_ >= 3 ? scan_ - 3 : 0, start + 1);
  }

  void ApplyPairs(uint16_t mnemonic) {
    const bool isMove = mnemonic == kPA || mnemonic == kPD || mnemonic == kPU;
    // The page offset moves positions; it has no business in angles or line types.
    const bool isPosition = isMove || mnemonic == kIP || mnemonic == kSC;
    const size_t count = values_.size();
    for (size_t i = 0, pair = 0; i < count && refusal_.empty(); i += 2, ++pair) {
      const double x = values_[i] + (isPosition ? pageOffset_ : 0);
      const double y = i + 1 < count ? values_[i + 1] : lastY_;
      lastY_ = y;
      switch (mnemonic) {
        case kPA:
        case kPD:
        case kPU:
          MoveTo(x, y, mnemonic != kPU);
          break;
        case kDI:
          labelAngle_ = DirectionDegrees(x, y);
          return;
        case kIP:
          if (pair == 0) {
            SetPosition(x, y);
            break;
          }
          scaleP2X_ = static_cast<float>(x);
          scaleP2Y_ = static_cast<float>(y);
          return;
        case kSC:
          if (pair == 0) {
            scaleMaxX_ = static_cast<float>(y);
            SetPosition(x, y);
            break;
          }
          scaleMaxY_ = static_cast<float>(y);
          ApplyScaling();
          return;
        case kLT:
          dashType_ = static_cast<float>(x);
          dashLength_ = static_cast<float>(y);
          dashed_ = true;
          return;
        case kSI: {
          const double height = y * kSiCentimetresToLabelHeight;
          if (height > drawing_.labelHeight) drawing_.labelHeight = TruncateToInt32(height);
          return;
        }
        default:
          return;
      }
    }
  }

  void SetPosition(double x, double y) {
    positionX_ = ClampCoordinate(static_cast<float>(x) * drawing_.scaleX);
    positionY_ = ClampCoordinate(static_cast<float>(y) * drawing_.scaleY);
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
    if (drawing_.segments.size() >= context_.maxSegments) {
      RefuseTooManyStrokes();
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
    if (periods < 0 ||
        static_cast<uint64_t>(periods) >= context_.maxSegments - drawing_.segments.size()) {
      if (periods > 0) RefuseTooManyStrokes();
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

  PlotDrawing& drawing_;
  PlotReaderContext& context_;
  std::string_view data_;       // the bytes being fed
  bool final_ = false;          // data_ runs to the end of the file
  bool headerChecked_ = false;  // the start of the file was looked at for the M/D header
  size_t scan_ = 0;             // next byte to take, index into data_
  std::string refusal_;         // why the drawing cannot be held; empty while it can

  std::string instruction_;     // bytes of the instruction being handled
  std::string rewritten_;       // scratch for the M/D dialect rewrite
  std::string fieldChars_;      // a number field that a dropped byte split
  std::vector<double> values_;  // the number fields of the instruction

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
  }
}

// Reads the start of `file` and refuses it when it is not plot-file text, then puts the
// read position back at the start.
bool CheckIsText(std::ifstream& file, PlotReaderContext& context) {
  std::string sample(kPlotTextSampleBytes, '\0');
  file.read(sample.data(), static_cast<std::streamsize>(sample.size()));
  sample.resize(static_cast<size_t>(file.gcount()));
  if (file.bad()) {
    context.lastError = kReadError;
    return false;
  }
  if (!LooksLikePlotText(sample)) {
    context.lastError = "文件不是HP-GL绘图文件，无法打印！（前 " + std::to_string(sample.size()) +
                        " 个字节中有 " + std::to_string(CountControlBytes(sample)) +
                        " 个控制字符）";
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
  if (!CheckIsText(file, context) ||
      !ParsePlotStream(drawing, file, context, size, kReadChunkBytes)) {
    context.lastError = path + ": " + context.lastError;
    return false;
  }
  return true;
}

}  // namespace jetdesk
