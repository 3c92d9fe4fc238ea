// Builds plot files from the instructions that drivers and CAD programs outside garment
// work write (relative moves, circles, arcs, rectangles, encoded polylines, printer
// escapes and PJL lines, blanks before mnemonics), mixed with moves, scaling, pages, line
// types and labels, and reads each one whole and in small pieces. The reader must never
// crash, hang or leak; both readings must give the same strokes, and every stroke must be
// finite.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/Clock.h"
#include "plotfile/HpglReader.h"

namespace {

// A small budget keeps each input quick: a fine dash pattern on a large circle can
// otherwise turn a few bytes into millions of strokes.
constexpr size_t kFuzzMaxSegments = size_t{1} << 12;

// Hands out the fuzzer's bytes; zeros once they are used up.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return used_ >= size_; }
  uint8_t Next() { return used_ < size_ ? data_[used_++] : 0; }

 private:
  const uint8_t* data_;  // the fuzzer's input
  size_t size_;          // its length, bytes
  size_t used_ = 0;      // bytes handed out
};

// A number as files write them: small or large, whole or decimal, sometimes signed.
void AppendNumber(std::string& out, ByteSource& in) {
  const uint8_t kind = in.Next();
  const int value = static_cast<int16_t>(in.Next() << 8 | in.Next());
  switch (kind % 6) {
    case 0:
      out += std::to_string(value % 100);
      break;
    case 1:
    case 2:
      out += std::to_string(value);
      break;
    case 3:
      out += std::to_string(value) + "." + std::to_string(in.Next());
      break;
    case 4:
      out += std::to_string(static_cast<int64_t>(value) * 100000);
      break;
    default:
      out += (kind & 8) ? "-." : "+";
      out += std::to_string(in.Next());
      break;
  }
}

void AppendNumbers(std::string& out, ByteSource& in, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) out += (in.Next() % 4 == 0) ? " " : ",";
    AppendNumber(out, in);
  }
}

// Bytes of an encoded polyline: flags and digits of both encodings, blanks, and now and
// then any byte at all.
void AppendPolylineBytes(std::string& out, ByteSource& in) {
  static constexpr std::string_view kFlags = ":<>=7";
  const int length = in.Next() % 48;
  for (int i = 0; i < length; ++i) {
    const uint8_t b = in.Next();
    switch (b % 8) {
      case 0:
        out += kFlags[(b / 8) % kFlags.size()];
        break;
      case 1:
        out += static_cast<char>(191 + (b / 8) % 64);  // last digit, base 64
        break;
      case 2:
        out += static_cast<char>(95 + (b / 8) % 32);  // last digit, base 32
        break;
      case 3:
        out += ' ';
        break;
      default:
        out += static_cast<char>(b % 2 ? 63 + b / 4 : b);
        break;
    }
  }
}

constexpr std::string_view kEscapes[] = {"\x1b%-12345X",
                                         "\x1b%1B",
                                         "\x1b%0A",
                                         "\x1b%0B",
                                         "\x1b"
                                         "E",
                                         "\x1b.(",
                                         "\x1b.I81;;17:",
                                         "\x1b.N;19:",
                                         "\x1b&l1O",
                                         "\x1b*b3W",
                                         "\x1b",
                                         "\x1b%",
                                         "@PJL ENTER LANGUAGE=HPGL2\r\n",
                                         "@PJL"};
constexpr char kBlanks[] = {' ', '\t', '\0', '\r', '\n'};
constexpr std::string_view kMoves[] = {"PU", "PD", "PA", "PR", "pr"};
constexpr std::string_view kShapes[] = {"CI", "AA", "AR", "EA", "RA", "ER", "RR", "ci"};
constexpr std::string_view kOthers[] = {"LT", "IP", "SC", "VS5;PG", "PG", "SI", "DI"};

std::string BuildPlotFile(ByteSource& in) {
  std::string out;
  while (!in.Empty() && out.size() < 8192) {
    const uint8_t op = in.Next();
    switch (op % 10) {
      case 0:
      case 1:
        out += kMoves[(op / 16) % std::size(kMoves)];
        AppendNumbers(out, in, in.Next() % 5);
        break;
      case 2:
      case 3:
        out += kShapes[(op / 16) % std::size(kShapes)];
        AppendNumbers(out, in, in.Next() % 5);
        break;
      case 4:
        out += (op & 16) ? "PE" : "pe";
        AppendPolylineBytes(out, in);
        break;
      case 5:
        out += kEscapes[(op / 16) % std::size(kEscapes)];
        break;
      case 6:
        out += kBlanks[(op / 16) % std::size(kBlanks)];
        continue;  // no terminator: the blank stands before the next mnemonic
      case 7:
        out += kOthers[(op / 16) % std::size(kOthers)];
        AppendNumbers(out, in, in.Next() % 5);
        break;
      case 8:
        out += "LBA";
        out += (op & 16) ? '\x03' : '\n';
        continue;
      default:
        out += static_cast<char>(in.Next());
        continue;
    }
    // Most instructions end with ';', some run straight into the next one.
    if (in.Next() % 4 != 0) out += ';';
  }
  return out;
}

bool AllFinite(const jetdesk::SegmentList& segments) {
  for (const jetdesk::PlotSegment& s : segments) {
    if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) ||
        !std::isfinite(s.y2)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static jetdesk::VirtualClock clock;
  static jetdesk::fuzz::TriangleGlyphSource glyphs;
  static jetdesk::fuzz::SilentPrompt prompt;
  ByteSource in(data, size);
  const size_t chunkBytes = 1 + in.Next() % 16;
  const std::string plot = BuildPlotFile(in);

  jetdesk::PlotReaderContext context{clock, glyphs, prompt, {}, kFuzzMaxSegments};
  jetdesk::PlotDrawing whole;
  whole.labelHeight = 144;
  const bool wholeLoaded = jetdesk::ParsePlotData(whole, plot, context);

  jetdesk::PlotReaderContext pieceContext{clock, glyphs, prompt, {}, kFuzzMaxSegments};
  jetdesk::PlotDrawing pieces;
  pieces.labelHeight = 144;
  std::istringstream stream(plot);
  const bool piecesLoaded =
      jetdesk::ParsePlotStream(pieces, stream, pieceContext, plot.size(), chunkBytes);

  jetdesk::fuzz::Require(wholeLoaded == piecesLoaded);
  if (!wholeLoaded) return 0;
  jetdesk::fuzz::Require(AllFinite(whole.segments));
  jetdesk::fuzz::Require(whole.segments.size() == pieces.segments.size() &&
                         (whole.segments.empty() ||
                          std::memcmp(whole.segments.data(), pieces.segments.data(),
                                      whole.segments.size() * sizeof(jetdesk::PlotSegment)) == 0));
  return 0;
}
