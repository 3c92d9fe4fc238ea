/*
 * Copies the DXF fields into DxfOptions, where a drill-mark size replaces the default only when
 * above 0.
 */
#include "config/DxfSettings.h"

#include <algorithm>

namespace jetdesk {

DxfOptions DxfOptionsOf(const PrintConfig& config) {
  DxfOptions options;
  options.leftOutLayers = config.LEFTOUTLAYERS;
  // For example, 250 becomes 100, while 0, a negative value or NaN fails the test and keeps the
  // default.
  if (config.DRILLMARKMM > 0) options.drillMarkMm = std::min(config.DRILLMARKMM, kMaxDrillMarkMm);
  options.printSewLines = config.SEWLINES;
  return options;
}

}  // namespace jetdesk
