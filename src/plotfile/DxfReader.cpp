/*
 * Sorts a stream into ASCII DXF, binary DXF or neither from its first bytes, and reads an ASCII
 * DXF into the plot drawing. ReadDxf parses the groups, resolves units, sets the AAMA or ASTM
 * convention when pattern texts were found, then strokes the entities into the drawing's segments.
 * Any failure, including lack of memory, leaves the drawing empty and the message in
 * context.lastError.
 */
#include "plotfile/DxfReader.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>

#include "plotfile/DxfParser.h"
#include "plotfile/DxfStrokes.h"
#include "plotfile/DxfUnits.h"

namespace jetdesk {
namespace {

constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr int kCommentCode = 999;

// The next line of `text` from `at`, without its line end and surrounding blanks; false
// at the end of the text.
bool NextLine(std::string_view text, size_t& at, std::string_view& line) {
  if (at >= text.size()) return false;
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(at, end - at);
  // With no final newline, `at` goes one past the end, so the next call returns false.
  at = end + 1;
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // Dropping '\r' lets CRLF files compare equal to "0" and "SECTION".
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
    line.remove_suffix(1);
  }
  return true;
}

}  // namespace

DxfKind DxfKindOf(std::string_view start) {
  if (start.starts_with(kUtf8Mark)) start.remove_prefix(kUtf8Mark.size());
  if (start.starts_with(kBinarySentinel)) return DxfKind::kBinary;
  // All-blank text gives npos, which NextLine rejects, so the result is kNotDxf.
  size_t at = start.find_first_not_of(" \t\r\n");
  std::string_view code;
  std::string_view value;
  while (NextLine(start, at, code) && NextLine(start, at, value)) {
    // Comment groups (999 and their text) may precede the first SECTION.
    if (code == std::to_string(kCommentCode)) continue;
    return code == "0" && value == "SECTION" ? DxfKind::kAscii : DxfKind::kNotDxf;
  }
  return DxfKind::kNotDxf;
}

DxfKind DxfKindOf(std::istream& in) {
  std::string sample(kDxfSampleBytes, '\0');
  in.read(sample.data(), static_cast<std::streamsize>(sample.size()));
  sample.resize(static_cast<size_t>(in.gcount()));
  // A file shorter than the sample sets eofbit and failbit, which would make the seekg fail.
  in.clear();
  in.seekg(0);
  return DxfKindOf(sample);
}

bool HasDxfName(std::string_view path) {
  constexpr std::string_view kExtension = ".dxf";
  if (path.size() < kExtension.size()) return false;
  const std::string_view end = path.substr(path.size() - kExtension.size());
  return std::equal(end.begin(), end.end(), kExtension.begin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

bool ReadDxf(PlotDrawing& drawing, std::istream& in, DxfKind kind, PlotReaderContext& context) {
  Clear(drawing);
  // Reset first, so a failed read keeps no facts from an earlier file.
  context.dxfFacts.reset();
  if (kind == DxfKind::kBinary) {
    context.lastError = "二进制 DXF 文件无法读取，请另存为 ASCII DXF！";
    return false;
  }
  if (kind != DxfKind::kAscii) {
    context.lastError = "文件不是 DXF 文件！";
    return false;
  }
  std::string error;
  try {
    DxfDrawing dxf;
    bool ok = ParseDxf(in, dxf, error) && ResolveDxfUnits(dxf, error);
    if (ok) {
      DxfSummary& summary = dxf.summary;
      if (dxf.patternTexts) {
        summary.convention = dxf.astmText ? DxfConvention::kAstm : DxfConvention::kAama;
      }
      const DxfStrokeSettings settings{context.dxf,         drawing.scaleX, drawing.scaleY,
                                       context.maxSegments, context.glyphs, context.prompt};
      ok = DrawDxf(dxf, settings, drawing.segments, error);
      // The summary is kept even when stroking fails.
      context.dxfFacts = std::move(dxf.summary);
    }
    if (ok) return true;
  } catch (const std::bad_alloc&) {
    error = "内存不足，无法读取图形！";
  }
  // Drops any segments stroked before the failure.
  Clear(drawing);
  context.lastError = error;
  return false;
}

}  // namespace jetdesk
