#pragma once
// The choices a user makes about how DXF pattern files print.

#include <string>

namespace jetdesk {

// Diameter of the mark drawn for a drill hole when the user does not say, mm.
inline constexpr float kDefaultDrillMarkMm = 3.0f;

struct DxfOptions {
  std::string leftOutLayers;                // layer names never printed, comma-separated
  float drillMarkMm = kDefaultDrillMarkMm;  // diameter of a drill-hole mark, mm
  bool printSewLines = true;                // whether sew lines (pattern layer 14) print
};

}  // namespace jetdesk
