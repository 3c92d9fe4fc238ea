#include "display/OutputPicture.h"

#include <algorithm>

#include "link/FramePackets.h"
#include "raster/NozzleMapping.h"

namespace jetdesk {
namespace {

// The dotted line sets every other pixel.
constexpr int64_t kDotSpacing = 2;

// Where PaintOutput writes: `area` of the picture in `pixels`.
struct Canvas {
  const PixelRect& area;         // the part of the picture painted
  std::vector<uint8_t>& pixels;  // one ink per pixel, rows of area width

  void Put(int64_t x, int64_t y, OutputInk ink) const {
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return;
    pixels[static_cast<size_t>((y - area.top) * (area.right - area.left) + (x - area.left))] = ink;
  }
};

// Plots the firings of one strip: cartridge bits `bits` of the words, from strip top `top`.
void PaintStrip(const OutputPicture& picture, const Canvas& canvas, CartridgeBits bits,
                bool reverse, int64_t top) {
  const FrameShape& shape = picture.shape;
  const auto& rowsA = InverseFiringSlotA();
  const auto& rowsB = InverseFiringSlotB();
  const int64_t slots = std::min<int64_t>(shape.firingSlots, kHp45Slots);
  const int64_t first = std::max<int64_t>(canvas.area.left, 0);
  const int64_t last = std::min<int64_t>(canvas.area.right, shape.widthSteps);
  for (int64_t x = first; x < last; ++x) {
    const int64_t column = reverse ? shape.widthSteps - x : x;
    const int64_t base = column * shape.firingSlots;
    for (int64_t s = 0; s < slots; ++s) {
      const auto at = static_cast<size_t>(base + s);
      if (at >= picture.words.size()) return;
      const uint16_t word = picture.words[at];
      if ((word & bits.a) != 0 && rowsA[static_cast<size_t>(s)] < kStripHeight) {
        canvas.Put(x, top + rowsA[static_cast<size_t>(s)], kInkColumnA);
      }
      if ((word & bits.b) != 0 && rowsB[static_cast<size_t>(s)] < kStripHeight) {
        canvas.Put(x, top + rowsB[static_cast<size_t>(s)], kInkColumnB);
      }
    }
  }
}

}  // namespace

OutputPicture DecodeOutput(const SentFrame& frame) {
  return {ExpandSentWords(frame.words, frame.shape.frameWords, frame.shape.compressed),
          frame.shape};
}

ScrollSize OutputScrollSize(const FrameShape& shape) {
  return {int64_t{shape.widthSteps} + kOutputRightMargin,
          kOutputPixelsPerRow * int64_t{shape.rowCount}};
}

void PaintOutput(const OutputPicture& picture, const PixelRect& area,
                 std::vector<uint8_t>& pixels) {
  if (area.Empty()) {
    pixels.clear();
    return;
  }
  pixels.assign(static_cast<size_t>((area.right - area.left) * (area.bottom - area.top)),
                kInkPaper);
  const Canvas canvas{area, pixels};
  const JobPlan& plan = picture.shape.plan;
  const int64_t cartridges = plan.cartridges;
  for (int pass = 0; pass < plan.passesPerFrame; ++pass) {
    const PassPacking packing = PackingOfPass(pass, plan);
    for (int64_t c = 0; c < cartridges; ++c) {
      const int64_t top = (pass * cartridges + c) * kStripHeight;
      const int64_t end = top + kStripHeight;
      if (end < area.top || top >= area.bottom) continue;
      // The line first: the next strip's top nozzle row, where it lies, stays visible.
      for (int64_t x = area.left - area.left % kDotSpacing; x < area.right; x += kDotSpacing) {
        if (x >= 0 && x < picture.shape.widthSteps) canvas.Put(x, end, kInkStripEnd);
      }
      PaintStrip(picture, canvas, PackedCartridgeBits(plan, static_cast<int>(c), packing),
                 PassRunsReverse(pass), top);
    }
  }
}

}  // namespace jetdesk
