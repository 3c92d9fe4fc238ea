#include "raster/DotCount.h"

#include <bit>

namespace jetdesk {

void AddPassDots(const RasterEngine& engine, const PrintConfig& config, DotCounts& dots) {
  if (!engine.HasBuffers() || config.nozzlesPerCartridge <= 0) return;
  const size_t rowBytes = engine.RowBytes();
  for (int32_t row = 0; row < engine.rowCount; ++row) {
    const size_t cartridge = static_cast<size_t>(row / config.nozzlesPerCartridge);
    if (cartridge >= dots.size()) break;
    const uint8_t* bytes = engine.rows.data() + static_cast<size_t>(row) * rowBytes;
    int64_t set = 0;
    for (size_t i = 0; i < rowBytes; ++i) set += std::popcount(bytes[i]);
    dots[cartridge] += set;
  }
}

}  // namespace jetdesk
