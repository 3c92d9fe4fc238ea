#pragma once
// The configuration's [DXF] section as the DXF reader takes it.

#include "config/PrintConfig.h"
#include "plotfile/DxfOptions.h"

namespace jetdesk {

// Largest drill-hole mark drawn, mm.
inline constexpr float kMaxDrillMarkMm = 100.0f;

// The DXF choices of `config`; a drill-hole mark size that is not above 0 gives the
// default, one beyond kMaxDrillMarkMm that limit.
DxfOptions DxfOptionsOf(const PrintConfig& config);

}  // namespace jetdesk
