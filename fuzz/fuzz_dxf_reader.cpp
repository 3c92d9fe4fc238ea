// Feeds arbitrary bytes to the DXF reader as an ASCII DXF: it must never crash, hang or
// leak, and whatever it accepts must come out as finite strokes within the limit.

#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "plotfile/DxfReader.h"

namespace {

// A small budget keeps each input quick (a grid of inserts turns a few bytes into
// millions of strokes) and hits the limit often.
constexpr size_t kFuzzMaxSegments = size_t{1} << 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static jetdesk::VirtualClock clock;
  static jetdesk::fuzz::TriangleGlyphSource glyphs;
  static jetdesk::fuzz::SilentPrompt prompt;
  jetdesk::PlotReaderContext context{clock, glyphs, prompt, {}, kFuzzMaxSegments};
  jetdesk::PlotDrawing drawing;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!jetdesk::ReadDxf(drawing, in, jetdesk::DxfKind::kAscii, context)) return 0;
  jetdesk::fuzz::Require(drawing.segments.size() <= kFuzzMaxSegments);
  for (const jetdesk::PlotSegment& s : drawing.segments) {
    jetdesk::fuzz::Require(std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) &&
                           std::isfinite(s.y2));
  }
  return 0;
}
