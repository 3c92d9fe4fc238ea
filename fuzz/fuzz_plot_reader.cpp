// Feeds arbitrary bytes to the plot-file reader: it must never crash, hang or leak,
// and whatever it accepts must come out with finite extents.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "plotfile/HpglReader.h"

namespace {

class SilentPrompt final : public jetdesk::UserPrompt {
 public:
  void ShowMessage(std::string_view) override {}
  bool AskYesNo(std::string_view) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static jetdesk::VirtualClock clock;
  static auto glyphs = jetdesk::CreateSystemGlyphSource();
  static SilentPrompt prompt;
  // A small budget keeps each input quick; the limit itself is what gets exercised.
  constexpr size_t kFuzzMaxSegments = size_t{1} << 20;
  jetdesk::PlotReaderContext context{clock, *glyphs, prompt, {}, kFuzzMaxSegments};
  jetdesk::PlotDrawing drawing;
  drawing.labelHeight = 144;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!jetdesk::ParsePlotData(drawing, bytes, context)) return 0;
  const jetdesk::Extents& box = drawing.extents;
  if (!std::isfinite(box.minX) || !std::isfinite(box.minY) || !std::isfinite(box.maxX) ||
      !std::isfinite(box.maxY)) {
    std::abort();
  }
  return 0;
}
