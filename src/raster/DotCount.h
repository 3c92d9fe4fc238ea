#pragma once
// How much ink a job takes: the dots its nozzle rows fire, counted per cartridge from the
// rows of each pass as it is rasterised (row r belongs to cartridge r / nozzles per
// cartridge, as the nozzle mapping reads them).

#include <array>
#include <cstdint>

#include "config/PrintConfig.h"
#include "raster/RasterEngine.h"

namespace jetdesk {

// Dots fired by each cartridge, in cartridge order; unused cartridges stay 0.
using DotCounts = std::array<int64_t, kMaxCartridges>;

// Adds the dots set in the engine's rows (the pass rasterised last) to `dots`; nothing
// when the engine does not count dots.
void AddPassDots(const RasterEngine& engine, const PrintConfig& config, DotCounts& dots);

}  // namespace jetdesk
