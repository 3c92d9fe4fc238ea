#pragma once
// Splits the bytes of an HP-GL plot file into instructions (mnemonic and parameters) and
// the points of encoded polylines, passing over what carries nothing to draw: printer
// escapes with their data, PJL lines, blanks between instructions. The bytes may come in
// pieces of any size; what a piece cuts short waits for the next one.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotfile/PolylineEncoding.h"

namespace jetdesk {

// Two-letter mnemonic as one number, for switching on it.
constexpr uint16_t Mnemonic(char a, char b) {
  return static_cast<uint16_t>(static_cast<uint8_t>(a) << 8 | static_cast<uint8_t>(b));
}
inline constexpr uint16_t kPA = Mnemonic('P', 'A');
inline constexpr uint16_t kPD = Mnemonic('P', 'D');
inline constexpr uint16_t kPU = Mnemonic('P', 'U');
inline constexpr uint16_t kPR = Mnemonic('P', 'R');
inline constexpr uint16_t kPG = Mnemonic('P', 'G');
inline constexpr uint16_t kLB = Mnemonic('L', 'B');
inline constexpr uint16_t kLT = Mnemonic('L', 'T');
inline constexpr uint16_t kDI = Mnemonic('D', 'I');
inline constexpr uint16_t kIP = Mnemonic('I', 'P');
inline constexpr uint16_t kSC = Mnemonic('S', 'C');
inline constexpr uint16_t kSI = Mnemonic('S', 'I');
inline constexpr uint16_t kVS = Mnemonic('V', 'S');
inline constexpr uint16_t kCI = Mnemonic('C', 'I');
inline constexpr uint16_t kAA = Mnemonic('A', 'A');
inline constexpr uint16_t kAR = Mnemonic('A', 'R');
inline constexpr uint16_t kEA = Mnemonic('E', 'A');
inline constexpr uint16_t kER = Mnemonic('E', 'R');
inline constexpr uint16_t kRA = Mnemonic('R', 'A');
inline constexpr uint16_t kRR = Mnemonic('R', 'R');

// The instructions that draw a shape: circles, arcs and rectangles.
constexpr bool IsShapeMnemonic(uint16_t mnemonic) {
  switch (mnemonic) {
    case kCI:
    case kAA:
    case kAR:
    case kEA:
    case kER:
    case kRA:
    case kRR:
      return true;
    default:
      return false;
  }
}

// Numbers are read no larger than this, and positions are kept within as many plot units
// (25 km): no roll is that long, and it keeps every later computation finite.
inline constexpr double kMaxCoordinate = 1e9;

// What a token is.
enum class HpglTokenKind : uint8_t {
  kPlainMove,    // PA, PD or PU with whole numbers only, by far the most common instruction
  kInstruction,  // any other instruction
  kEncodedPoint  // one coordinate pair of an encoded polyline (PE)
};

// One piece of a plot file as the lexer hands it on. Its views stay valid until the lexer
// is asked for the next one. A plain move fills mnemonic and values alone.
struct HpglToken {
  // Which of the fields below hold.
  HpglTokenKind kind = HpglTokenKind::kInstruction;
  // Instruction or move: its two letters, upper case, packed by Mnemonic().
  uint16_t mnemonic = 0;
  // Instruction: a second mnemonic right after the first, upper case ("PUPA400,400" gives
  // kPA); 0 when no two letters follow it.
  uint16_t joined = 0;
  // Instruction: an LB written as "PDLB", which lowers the pen first.
  bool lowerPen = false;
  // Instruction: bytes after the mnemonic up to its end, CR and LF left out; for LB the
  // label text without its end byte, empty when too short to be drawn.
  std::string_view parameters;
  // Instruction or move: number fields, file units. Read for shapes, for PG (its page
  // number alone), and for moves and settings of six bytes or more; empty otherwise.
  std::span<const double> values;
  // Encoded point: the pair, user units.
  EncodedPoint point;
};

// Reads one plot file, from its first byte (where the M/D header may stand) to its last.
class HpglLexer {
 public:
  HpglLexer();

  // Hands over the bytes to read next: what the last piece left unused, then new ones.
  // `final`: they run to the end of the file, so nothing waits for more.
  void Feed(std::string_view data, bool final);

  // Reads the next token into `token`. Returns false when the bytes fed are used up, or
  // when what follows may go on past them: feed again, from the first byte not used.
  bool Next(HpglToken& token);

  // Bytes of the last Feed used so far.
  size_t Used() const { return scan_; }

  // Bytes of label text waiting for their end at the read position; 0 when no label is.
  // A label is held whole until it ends, so this is what an unfinished one costs.
  size_t PendingLabelBytes() const;

 private:
  // What the bytes at the read position are, beyond instructions of mnemonic and
  // parameters.
  enum class ReadMode : uint8_t {
    kInstructions,  // instructions
    kPolyline,      // the encoded parameters of a PE, up to its ';'
    kPjlLine,       // a PJL command line, up to its line feed
    kEscapeData     // binary data that belongs to a printer escape
  };

  // What TakeSpecialStart did.
  enum class Start : uint8_t {
    kTaken,     // it took the bytes (an escape, the start of a PJL line or of a PE)
    kNeedMore,  // the bytes fed so far cannot tell
    kOrdinary   // an ordinary instruction starts here
  };

  bool CheckHeader();
  Start TakeSpecialStart();
  bool TakeOutsideInstructions(HpglToken& token);
  bool TakePolyline(HpglToken& token);
  std::optional<char> Collect();
  static bool LabelGoesOn(size_t stored, const char (&head)[4]);
  bool MakeInstruction(char last, size_t start, HpglToken& token);
  bool StartsWith(std::string_view prefix) const;
  void RewriteAltDialect();
  std::string_view LabelText(char last) const;
  void ScanParameters();
  void RewindOverTrailingMnemonic(size_t start);

  std::string_view data_;       // the bytes being fed
  bool final_ = false;          // data_ runs to the end of the file
  bool headerChecked_ = false;  // the start of the file was looked at for the M/D header
  bool altDialect_ = false;     // the file speaks the M/D dialect
  size_t scan_ = 0;             // next byte to take, index into data_
  ReadMode mode_ = ReadMode::kInstructions;  // what the bytes at the read position are
  uint64_t skipBytes_ = 0;                   // escape data still to skip, bytes
  PolylineDecoder polyline_;                 // the PE being read

  std::string instruction_;     // bytes of the instruction being read
  std::string rewritten_;       // scratch for the M/D dialect rewrite
  std::string fieldChars_;      // a number field that a dropped byte split
  std::vector<double> values_;  // the number fields of the instruction, file units
};

}  // namespace jetdesk
