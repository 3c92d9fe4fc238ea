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
#include "plotfile/ArcChords.h"
#include "plotfile/PlotText.h"
#include "plotfile/PolylineEncoding.h"
#include "plotfile/PrinterEscape.h"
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
// Bytes skipped before a mnemonic: blanks, tabs and NULs that written and generated files
// put between instructions (after a ';' above all) are no part of the next one, and a CR
// or LF there means nothing either (one is never stored, the other ends an empty
// instruction).
constexpr bool IsBlankBeforeMnemonic(char c) {
  return c == ' ' || c == '\t' || c == '\0' || c == kCarriageReturn || c == kLineFeed;
}

// What a byte can do to the collection of an instruction, as bit flags.
enum ByteClass : uint8_t {
  kNumberByte = 1,      // digit, '.', '-', '+': ends an instruction before a letter
  kLetterByte = 2,      // 'B' to 'Y' and 'b' to 'y': starts an instruction
  kCommaByte = 4,       // ends an instruction before a letter, itself included
  kSemicolonByte = 8,   // ends an instruction outside labels
  kEndByte = 16,        // ETX, EOT and LF end an instruction, also in labels
  kLineBreakByte = 32,  // CR and LF are never stored
  kEscapeByte = 64      // ends any instruction before it: a printer escape starts there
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
    if (ch == kEscape) flags |= kEscapeByte;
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
constexpr uint16_t kPR = Mnemonic('P', 'R');
constexpr uint16_t kCI = Mnemonic('C', 'I');
constexpr uint16_t kAA = Mnemonic('A', 'A');
constexpr uint16_t kAR = Mnemonic('A', 'R');
constexpr uint16_t kEA = Mnemonic('E', 'A');
constexpr uint16_t kER = Mnemonic('E', 'R');
constexpr uint16_t kRA = Mnemonic('R', 'A');
constexpr uint16_t kRR = Mnemonic('R', 'R');

// What the bytes at the scan position are, beyond instructions of mnemonic and parameters.
enum class ReadMode : uint8_t {
  kInstructions,  // instructions
  kPolyline,      // the encoded parameters of a PE, up to its ';'
  kPjlLine,       // a PJL command line, up to its line feed
  kEscapeData     // binary data that belongs to a printer escape
};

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
      if (mode_ != ReadMode::kInstructions) {
        TakeOutsideInstructions();
        continue;
      }
      if (!altDialect_ && TakePlainMove()) continue;
      const char next = data_[scan_];
      if (IsBlankBeforeMnemonic(next)) {
        ++scan_;
        continue;
      }
      if (next == kEscape || next == '@' || AsciiUpper(next) == 'P') {
        const Start kind = TakeSpecialStart();
        if (kind == Start::kNeedMore) break;
        if (kind == Start::kTaken) continue;
      }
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
  // pending. Blanks before the mnemonic are skipped.
  size_t PendingLabelBytes() const {
    std::string_view pending = data_.substr(scan_);
    while (!pending.empty() && IsBlankBeforeMnemonic(pending.front())) pending.remove_prefix(1);
    for (std::string_view mnemonic : {"LB", "PDLB"}) {
      if (pending.substr(0, mnemonic.size()) == mnemonic) return pending.size() - mnemonic.size();
    }
    return 0;
  }

  void RefuseTooManyStrokes() { refusal_ = TooManyStrokesMessage(context_.maxSegments); }

  // What TakeSpecialStart did.
  enum class Start : uint8_t {
    kTaken,     // it took the bytes (an escape, the start of a PJL line or of a PE)
    kNeedMore,  // the bytes fed so far cannot tell
    kOrdinary   // an ordinary instruction starts here
  };

  // Takes what starts at the scan position when it is no ordinary instruction: a printer
  // escape, a PJL line, or an encoded polyline.
  Start TakeSpecialStart() {
    const std::string_view rest = data_.substr(scan_);
    if (rest[0] == kEscape) {
      const EscapeExtent escape = MeasureEscape(rest);
      if (!escape.complete && !final_) return Start::kNeedMore;
      scan_ += escape.length;
      if (escape.dataBytes > 0) {
        skipBytes_ = escape.dataBytes;
        mode_ = ReadMode::kEscapeData;
      }
      return Start::kTaken;
    }
    if (rest[0] == '@') {
      const PjlCheck pjl = StartsPjlLine(rest);
      if (!pjl.complete && !final_) return Start::kNeedMore;
      if (!pjl.isPjl) return Start::kOrdinary;
      mode_ = ReadMode::kPjlLine;
      return Start::kTaken;
    }
    if (rest.size() < 2) return final_ ? Start::kOrdinary : Start::kNeedMore;
    if (AsciiUpper(rest[1]) != 'E') return Start::kOrdinary;
    // Encoded parameters are letters and symbols, not numbers: the polyline runs to its
    // ';' whatever it holds.
    scan_ += 2;
    polyline_.Reset();
    mode_ = ReadMode::kPolyline;
    return Start::kTaken;
  }

  // Takes bytes in a mode other than instructions, as far as the mode or the data goes.
  void TakeOutsideInstructions() {
    const std::string_view rest = data_.substr(scan_);
    switch (mode_) {
      case ReadMode::kEscapeData: {
        const size_t skipped = static_cast<size_t>(std::min<uint64_t>(skipBytes_, rest.size()));
        skipBytes_ -= skipped;
        scan_ += skipped;
        if (skipBytes_ == 0) mode_ = ReadMode::kInstructions;
        return;
      }
      case ReadMode::kPjlLine: {
        const size_t end = rest.find(kLineFeed);
        if (end == std::string_view::npos) {
          scan_ = data_.size();
          return;
        }
        scan_ += end + 1;
        mode_ = ReadMode::kInstructions;
        return;
      }
      case ReadMode::kPolyline:
        return TakePolyline(rest);
      case ReadMode::kInstructions:
        return;
    }
  }

  // Decodes PE parameters up to the ';' (or a printer escape, which ends it too).
  void TakePolyline(std::string_view rest) {
    EncodedPoint point;
    for (const char c : rest) {
      if (c == ';' || c == kEscape) {
        if (c == ';') ++scan_;
        mode_ = ReadMode::kInstructions;
        return;
      }
      ++scan_;
      if (polyline_.Take(static_cast<uint8_t>(c), point)) {
        FollowEncodedPoint(point);
        if (!refusal_.empty()) return;
      }
    }
  }

  // Every pair of a polyline moves with the pen down unless flagged pen up; the pen stays
  // as the last pair left it.
  void FollowEncodedPoint(const EncodedPoint& point) {
    penUp_ = point.penUp;
    if (point.absolute) {
      MoveTo(point.x + pageOffset_, point.y, true);
    } else {
      MoveBy(point.x, point.y, true);
    }
  }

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
    if (mnemonic == kPA) relative_ = false;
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
        if ((flags & kEscapeByte) && i - 1 > scan_) {
          // Left for the next instruction, which skips it; as if a terminator had come.
          --i;
          c = bytes[i - 1];
          closeWithSemicolon = true;
          break;
        }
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
        relative_ = false;
        break;
      case kPR:
        relative_ = true;
        break;
      case kCI:
      case kAA:
      case kAR:
      case kEA:
      case kER:
      case kRA:
      case kRR:
        // Short ones carry parameters too ("CI50;").
        ScanParameters();
        RewindOverTrailingMnemonic(start);
        return DrawShape(mnemonic);
      case kDI:
      case kIP:
      case kSC:
      case kSI:
        break;
      default:
        return;
    }
    if (instruction_.size() >= 4) FollowJoinedMode(mnemonic);
    if (instruction_.size() < 6) return;
    ScanParameters();
    RewindOverTrailingMnemonic(start);
    ApplyPairs(mnemonic);
  }

  // "PUPA400,400" and "PDPR5,5" join two mnemonics; the first one rules (the letters of
  // the second are dropped from the parameters), but the second one's switch between
  // absolute and relative moves holds for the instructions after it, or a file that writes
  // "PUPA" after PR would go on moving relatively. Which pen the second one asks for is
  // left alone, as it always was.
  void FollowJoinedMode(uint16_t mnemonic) {
    if (mnemonic != kPU && mnemonic != kPD && mnemonic != kPA && mnemonic != kPR) return;
    const uint16_t joined = Mnemonic(AsciiUpper(instruction_[2]), AsciiUpper(instruction_[3]));
    if (joined == kPA) relative_ = false;
    if (joined == kPR) relative_ = true;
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
    if (tail != "PA" && tail != "PD" && tail != "PU" && tail != "PR") return;
    // Always leave the rewind at least one byte past where this instruction began.
    scan_ = std::max(scan_ >= 3 ? scan_ - 3 : 0, start + 1);
  }

  void ApplyPairs(uint16_t mnemonic) {
    if (mnemonic == kPR || (relative_ && (mnemonic == kPD || mnemonic == kPU))) {
      return MoveByPairs();
    }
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

  // Relative moves take whole pairs; a lone last field has no partner and is dropped.
  void MoveByPairs() {
    for (size_t i = 0; i + 1 < values_.size() && refusal_.empty(); i += 2) {
      MoveBy(values_[i], values_[i + 1], true);
    }
  }

  float ScaledX(double x) const { return ClampCoordinate(static_cast<float>(x) * drawing_.scaleX); }
  float ScaledY(double y) const { return ClampCoordinate(static_cast<float>(y) * drawing_.scaleY); }

  // The position in the file's own units, before scaling.
  double UserX() const { return Unscaled(positionX_, drawing_.scaleX); }
  double UserY() const { return Unscaled(positionY_, drawing_.scaleY); }
  static double Unscaled(float value, float scale) {
    const auto unscaled = static_cast<double>(value);
    return scale != 0 ? unscaled / static_cast<double>(scale) : unscaled;
  }

  void SetPosition(double x, double y) {
    positionX_ = ScaledX(x);
    positionY_ = ScaledY(y);
  }

  // Moves by (dx, dy) file units; draws when `mayDraw` and the pen is down.
  void MoveBy(double dx, double dy, bool mayDraw) {
    const float toX = ClampCoordinate(positionX_ + ScaledX(dx));
    const float toY = ClampCoordinate(positionY_ + ScaledY(dy));
    if (!mayDraw || penUp_) {
      positionX_ = toX;
      positionY_ = toY;
      return;
    }
    StrokeTo(toX, toY);
  }

  // Draws from the position to (x, y), plot units after scaling, and moves there.
  void StrokeTo(float x, float y) {
    const float fromX = positionX_;
    const float fromY = positionY_;
    positionX_ = x;
    positionY_ = y;
    if (dashed_) {
      AppendDashed(fromX, fromY, x, y);
    } else {
      Append({fromX, fromY, x, y});
    }
  }

  // Circles, arcs and rectangles, from the parameters in values_. Circles and rectangles
  // are drawn whatever the pen state; arcs only with the pen down.
  void DrawShape(uint16_t mnemonic) {
    const std::vector<double>& v = values_;
    const auto chordAt = [&](size_t index) {
      return ChordDegrees(index < v.size() ? v[index] : kDefaultChordDegrees);
    };
    switch (mnemonic) {
      case kCI:
        if (!v.empty()) DrawCircle(v[0], chordAt(1));
        return;
      case kAA:
        if (v.size() >= 3) FollowArc(v[0] + pageOffset_, v[1], v[2], chordAt(3));
        return;
      case kAR:
        if (v.size() >= 3) FollowArc(UserX() + v[0], UserY() + v[1], v[2], chordAt(3));
        return;
      case kEA:
      case kRA:
        if (v.size() >= 2) DrawRectangle(ScaledX(v[0] + pageOffset_), ScaledY(v[1]));
        return;
      case kER:
      case kRR:
        if (v.size() >= 2) {
          DrawRectangle(ClampCoordinate(positionX_ + ScaledX(v[0])),
                        ClampCoordinate(positionY_ + ScaledY(v[1])));
        }
        return;
      default:
        return;
    }
  }

  // A circle of `radius` file units around the position, from angle 0 counter-clockwise;
  // the position stays at the centre.
  void DrawCircle(double radius, double chordDegrees) {
    if (radius == 0) return;
    const float centreX = positionX_;
    const float centreY = positionY_;
    const double userX = UserX();
    const double userY = UserY();
    positionX_ = ScaledX(userX + radius);
    positionY_ = centreY;
    const int chords = ChordCount(kMaxSweepDegrees, chordDegrees);
    for (int i = 1; i <= chords && refusal_.empty(); ++i) {
      const Rotation turn =
          RotationOf(i == chords ? kMaxSweepDegrees : kMaxSweepDegrees * i / chords);
      StrokeTo(ScaledX(userX + radius * turn.cos), ScaledY(userY + radius * turn.sin));
    }
    positionX_ = centreX;
    positionY_ = centreY;
  }

  // An arc around (centreX, centreY), file units, from the position through `sweep`
  // degrees (counter-clockwise when positive); the position ends at its end.
  void FollowArc(double centreX, double centreY, double sweep, double chordDegrees) {
    if (std::isnan(sweep)) return;
    sweep = std::clamp(sweep, -kMaxSweepDegrees, kMaxSweepDegrees);
    const double startX = UserX() - centreX;
    const double startY = UserY() - centreY;
    if (startX == 0 && startY == 0) return;
    const int chords = ChordCount(sweep, chordDegrees);
    for (int i = penUp_ ? chords : 1; i <= chords && refusal_.empty(); ++i) {
      const Rotation turn = RotationOf(i == chords ? sweep : sweep * i / chords);
      const double x = centreX + startX * turn.cos - startY * turn.sin;
      const double y = centreY + startX * turn.sin + startY * turn.cos;
      if (penUp_) {
        SetPosition(x, y);
      } else {
        StrokeTo(ScaledX(x), ScaledY(y));
      }
    }
  }

  // The outline of the rectangle between the position and (x, y), plot units after
  // scaling; the position stays.
  void DrawRectangle(float x, float y) {
    const float fromX = positionX_;
    const float fromY = positionY_;
    StrokeTo(x, fromY);
    StrokeTo(x, y);
    StrokeTo(fromX, y);
    StrokeTo(fromX, fromY);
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
  bool relative_ = false;     // PR seen since the last PA: PU and PD move by their pairs
  ReadMode mode_ = ReadMode::kInstructions;  // what the bytes at the scan position are
  uint64_t skipBytes_ = 0;                   // escape data still to skip, bytes
  PolylineDecoder polyline_;                 // the PE being read
  double lastY_ = 0;                         // Y of the previous pair, for a lone last field
  float scaleP2X_ = 0;                       // second IP point, X
  float scaleP2Y_ = 0;                       // second IP point, Y
  float scaleMaxX_ = 0;                      // X maximum of the last SC
  float scaleMaxY_ = 0;                      // Y maximum of the last SC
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
bool CheckIsText(std::ifstream& file, PlotReaderContext& context) {
  std::string sample;
  uint64_t offset = 0;
  for (;;) {
    if (!ReadSampleAt(file, offset, kPlotTextSampleBytes, sample)) {
      context.lastError = kReadError;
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
