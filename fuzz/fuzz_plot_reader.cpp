// Feeds arbitrary bytes to the plot-file reader: it must never crash, hang or leak,
// and whatever it accepts must come out with finite extents.
//
// Built twice: with a triangle for every character (fast enough to explore the reader
// itself) and, as fuzz_plot_reader_fonts, with the real label font.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include "FuzzSupport.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "plotfile/HpglReader.h"

namespace {

#ifdef JETDESK_FUZZ_REAL_FONTS
std::unique_ptr<jetdesk::GlyphSource> MakeGlyphSource() {
  return jetdesk::CreateSystemGlyphSource();
}
// Whole files: enough strokes for a real marker's worth of them.
constexpr size_t kFuzzMaxSegments = size_t{1} << 20;
#else
std::unique_ptr<jetdesk::GlyphSource> MakeGlyphSource() {
  return std::make_unique<jetdesk::fuzz::TriangleGlyphSource>();
}
// Short inputs: a small budget keeps each one quick (a dashed line or a label can
// otherwise turn a few bytes into millions of strokes), and hits the limit often.
constexpr size_t kFuzzMaxSegments = size_t{1} << 12;
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static jetdesk::VirtualClock clock;
  static const std::unique_ptr<jetdesk::GlyphSource> glyphs = MakeGlyphSource();
  static jetdesk::fuzz::SilentPrompt prompt;
  jetdesk::PlotReaderContext context{clock, *glyphs, prompt, {}, kFuzzMaxSegments};
  jetdesk::PlotDrawing drawing;
  drawing.labelHeight = 144;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!jetdesk::ParsePlotData(drawing, bytes, context)) return 0;
  const jetdesk::Extents& box = drawing.extents;
  jetdesk::fuzz::Require(std::isfinite(box.minX) && std::isfinite(box.minY) &&
                         std::isfinite(box.maxX) && std::isfinite(box.maxY));
  return 0;
}
