#include "plotfile/HpglLexer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "plotfile/PrinterEscape.h"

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
// At most this many characters of a PG page number are read.
constexpr size_t kMaxPageNumberChars = 40;
// Moves and settings shorter than this, with their ';', carry no parameters.
constexpr size_t kShortestWithParameters = 6;
// An LB needs more bytes than this, its ';' included, to be drawn.
constexpr size_t kLongestUndrawnLabel = 4;

constexpr bool IsCommandLetter(char c) {
  return (c >= 'B' && c <= 'Y') || (c >= 'b' && c <= 'y');
}
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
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

// Instructions whose parameters are read as numbers, when `length` bytes long with their
// ';'. Shapes carry them even when short ("CI50;").
bool TakesNumbers(uint16_t mnemonic, size_t length) {
  if (IsShapeMnemonic(mnemonic)) return true;
  switch (mnemonic) {
    case kPU:
    case kPD:
    case kLT:
    case kPA:
    case kPR:
    case kDI:
    case kIP:
    case kSC:
    case kSI:
      return length >= kShortestWithParameters;
    default:
      return false;
  }
}

// Most of a large plot file is PA, PD and PU with whole numbers, such as "PD1234,-56;".
// Such an instruction ends at its ';' whatever follows, so it is read here in one pass,
// into the mnemonic and values the general collection would give. Returns the bytes it
// takes, its ';' included, or 0 for anything else.
size_t ReadPlainMove(std::string_view data, size_t at, uint16_t& mnemonic,
                     std::vector<double>& values) {
  const char* bytes = data.data();
  const size_t size = data.size();
  size_t i = at;
  if (size - i < 3 || AsciiUpper(bytes[i]) != 'P') return 0;
  const char letter = AsciiUpper(bytes[i + 1]);
  if (letter != 'A' && letter != 'D' && letter != 'U') return 0;
  i += 2;
  values.clear();
  for (;;) {
    if (i == size) return 0;
    if (bytes[i] == ';' && values.empty()) break;  // a bare "PD;"
    const bool negative = bytes[i] == '-';
    if (negative) ++i;
    const size_t digitsStart = i;
    const size_t digitsEnd = std::min(size, digitsStart + kPlainMoveDigits);
    uint64_t whole = 0;
    while (i < digitsEnd && IsDigit(bytes[i])) {
      whole = whole * 10 + static_cast<uint64_t>(bytes[i++] - '0');
    }
    if (i == digitsStart || i == size) return 0;
    const double value = std::min(static_cast<double>(whole), kMaxCoordinate);
    values.push_back(negative ? -value : value);
    if (bytes[i] == ';') break;
    if (bytes[i] != ',') return 0;
    ++i;
  }
  const size_t length = i + 1 - at;
  if (length < kShortestWithParameters) values.clear();
  mnemonic = Mnemonic('P', letter);
  return length;
}

}  // namespace

HpglLexer::HpglLexer() {
  instruction_.reserve(256);
  fieldChars_.reserve(256);
  values_.reserve(64);
}

void HpglLexer::Feed(std::string_view data, bool final) {
  data_ = data;
  final_ = final;
  scan_ = 0;
}

bool HpglLexer::Next(HpglToken& token) {
  if (!headerChecked_ && !CheckHeader()) return false;
  while (scan_ < data_.size()) {
    if (mode_ != ReadMode::kInstructions) {
      if (TakeOutsideInstructions(token)) return true;
      continue;
    }
    if (!altDialect_) {
      const size_t length = ReadPlainMove(data_, scan_, token.mnemonic, values_);
      if (length > 0) {
        token.kind = HpglTokenKind::kPlainMove;
        token.values = values_;
        scan_ += length;
        return true;
      }
    }
    const char next = data_[scan_];
    if (IsBlankBeforeMnemonic(next)) {
      ++scan_;
      continue;
    }
    if (next == kEscape || next == '@' || AsciiUpper(next) == 'P') {
      const Start kind = TakeSpecialStart();
      if (kind == Start::kNeedMore) return false;
      if (kind == Start::kTaken) continue;
    }
    const size_t start = scan_;
    const std::optional<char> last = Collect();
    if (!last) return false;
    if (MakeInstruction(*last, start, token)) return true;
  }
  return false;
}

size_t HpglLexer::PendingLabelBytes() const {
  std::string_view pending = data_.substr(scan_);
  while (!pending.empty() && IsBlankBeforeMnemonic(pending.front())) pending.remove_prefix(1);
  for (std::string_view mnemonic : {"LB", "PDLB"}) {
    if (pending.substr(0, mnemonic.size()) == mnemonic) return pending.size() - mnemonic.size();
  }
  return 0;
}

// The header can only match at the very start of the file. False while too few bytes
// have come to tell, the separator after the header included: whatever it is, it is
// skipped with the header, so it must not be read as the start of an instruction.
bool HpglLexer::CheckHeader() {
  if (data_.size() < kAltDialectHeaderLength && !final_) return false;
  headerChecked_ = true;
  if (data_.substr(0, kAltDialectHeader.size()) == kAltDialectHeader) {
    scan_ = std::min(kAltDialectHeaderLength, data_.size());
    altDialect_ = true;
  }
  return true;
}

// Takes what starts at the read position when it is no ordinary instruction: a printer
// escape, a PJL line, or an encoded polyline.
HpglLexer::Start HpglLexer::TakeSpecialStart() {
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
// Returns true with a point of a polyline in `token`.
bool HpglLexer::TakeOutsideInstructions(HpglToken& token) {
  const std::string_view rest = data_.substr(scan_);
  switch (mode_) {
    case ReadMode::kEscapeData: {
      const size_t skipped = static_cast<size_t>(std::min<uint64_t>(skipBytes_, rest.size()));
      skipBytes_ -= skipped;
      scan_ += skipped;
      if (skipBytes_ == 0) mode_ = ReadMode::kInstructions;
      return false;
    }
    case ReadMode::kPjlLine: {
      const size_t end = rest.find(kLineFeed);
      if (end == std::string_view::npos) {
        scan_ = data_.size();
        return false;
      }
      scan_ += end + 1;
      mode_ = ReadMode::kInstructions;
      return false;
    }
    case ReadMode::kPolyline:
      return TakePolyline(token);
    case ReadMode::kInstructions:
      return false;
  }
  return false;
}

// Decodes PE parameters up to the next point, or to the ';' (or a printer escape, which
// ends it too).
bool HpglLexer::TakePolyline(HpglToken& token) {
  while (scan_ < data_.size()) {
    const char c = data_[scan_];
    if (c == ';' || c == kEscape) {
      if (c == ';') ++scan_;
      mode_ = ReadMode::kInstructions;
      return false;
    }
    ++scan_;
    if (polyline_.Take(static_cast<uint8_t>(c), token.point)) {
      token.kind = HpglTokenKind::kEncodedPoint;
      return true;
    }
  }
  return false;
}

// Gathers one instruction into instruction_ (CR and LF are never stored) and moves the
// read position past it; returns the last byte taken. Returns nothing, leaving the read
// position alone, when the instruction may go on in bytes not fed yet.
std::optional<char> HpglLexer::Collect() {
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
        if ((flags & (kCommaByte | kNumberByte)) && i < size && (ClassOf(bytes[i]) & kLetterByte)) {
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

// A number followed by a letter does not end a label that starts with PD. `stored` counts
// the instruction's bytes up to four.
bool HpglLexer::LabelGoesOn(size_t stored, const char (&head)[4]) {
  if (stored < 2) return true;
  const bool label = head[0] == 'L' && head[1] == 'B';
  if (stored < 4) return label;
  return label || (head[0] == 'P' && head[1] == 'D' && head[2] == 'L' && head[3] == 'B');
}

// Makes the token of the instruction collected from `start`, which ended at `last`.
// Returns false for bytes too few to be an instruction.
bool HpglLexer::MakeInstruction(char last, size_t start, HpglToken& token) {
  if (instruction_.size() < 3) return false;
  if (last == kEtx || last == kLineFeed || last == ',' || last == kEot) {
    instruction_.push_back(';');
  }
  token.kind = HpglTokenKind::kInstruction;
  token.lowerPen = false;
  token.joined = 0;
  token.parameters = {};
  values_.clear();
  token.values = {};
  if (instruction_.size() >= 4 && StartsWith("PDLB")) {
    token.lowerPen = true;
    instruction_.erase(0, 2);
  }
  if (StartsWith("PUSP")) {
    // "PUSP1;" lifts the pen and selects one: the lift is kept, the pen number passed over.
    token.mnemonic = kPU;
    return true;
  }
  if (altDialect_) RewriteAltDialect();
  instruction_[0] = AsciiUpper(instruction_[0]);
  instruction_[1] = AsciiUpper(instruction_[1]);
  const size_t n = instruction_.size();
  token.mnemonic = Mnemonic(instruction_[0], instruction_[1]);
  if (token.mnemonic == kLB) {
    token.parameters = LabelText(last);
    return true;
  }
  if (n >= 4 && IsAsciiLetter(instruction_[2]) && IsAsciiLetter(instruction_[3])) {
    token.joined = Mnemonic(AsciiUpper(instruction_[2]), AsciiUpper(instruction_[3]));
  }
  token.parameters = std::string_view(instruction_).substr(2, n - 3);
  if (token.mnemonic == kPG) {
    values_.push_back(ParseDecimal(token.parameters.substr(0, kMaxPageNumberChars)));
  } else if (TakesNumbers(token.mnemonic, n)) {
    ScanParameters();
    RewindOverTrailingMnemonic(start);
  }
  token.values = values_;
  return true;
}

bool HpglLexer::StartsWith(std::string_view prefix) const {
  return std::string_view(instruction_).substr(0, prefix.size()) == prefix;
}

// M becomes PU and D becomes PD everywhere in the instruction, label text included.
void HpglLexer::RewriteAltDialect() {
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

// The text of the LB in instruction_, which ended at `last`: without the ';' that closes
// every instruction, nor an ETX or EOT before it.
std::string_view HpglLexer::LabelText(char last) const {
  if (instruction_.size() <= kLongestUndrawnLabel) return {};
  size_t end = instruction_.size() - 1;
  if (last == kEtx || last == kEot) --end;
  return std::string_view(instruction_).substr(2, end - 2);
}

// Reads the number fields between the mnemonic and the final byte into values_. A
// separator (',' or ' ') ends a field that is not empty; bytes other than digits, '.',
// '-' and '+' are dropped, so "1x2" is the field "12".
void HpglLexer::ScanParameters() {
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
void HpglLexer::RewindOverTrailingMnemonic(size_t start) {
  const size_t n = instruction_.size();
  const std::string_view tail = std::string_view(instruction_).substr(n - 3, 2);
  if (tail != "PA" && tail != "PD" && tail != "PU" && tail != "PR") return;
  // Always leave the rewind at least one byte past where this instruction began.
  scan_ = std::max(scan_ >= 3 ? scan_ - 3 : 0, start + 1);
}

}  // namespace jetdesk
