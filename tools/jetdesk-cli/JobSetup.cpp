#include "JobSetup.h"

#include <cstdio>
#include <ctime>

#include "raster/JobGeometry.h"

namespace jetdesk::cli {

bool ApplyLeaderTime(COrvixD4ServerDoc& document, const GlobalOptions& options) {
  if (options.leaderTime.empty()) return true;
  std::tm fixed{};
  const char* end = strptime(options.leaderTime.c_str(), "%Y-%m-%d %H:%M", &fixed);
  if (end == nullptr || *end != '\0') {
    std::fprintf(stderr, "jetdesk-cli: --leader-time: '%s' is not YYYY-MM-DD HH:MM\n",
                 options.leaderTime.c_str());
    return false;
  }
  document.localTime = [fixed] { return fixed; };
  return true;
}

bool PrepareJob(COrvixD4ServerDoc& document, const GlobalOptions& options,
                const std::string& file, float startCm) {
  if (!ApplyLeaderTime(document, options)) return false;
  DrawingSlot& slot = document.slots[kJobDrawing];
  slot.path = file;
  slot.geometry.startCm = startCm;
  slot.geometry.startUnits = StartUnitsFromCm(startCm);
  if (!document.PrepareDrawing(kJobDrawing) || !document.PrepareRaster()) {
    std::fprintf(stderr, "jetdesk-cli: %s: cannot be prepared for printing: %s\n", file.c_str(),
                 document.lastError.c_str());
    return false;
  }
  return true;
}

bool NothingToPrint(const COrvixD4ServerDoc& document) {
  const JobGeometry& g = document.slots[kJobDrawing].geometry;
  return g.widthSteps < 1 || g.lengthSteps < 1;
}

bool VirtualPlotterOptionsFor(const COrvixD4ServerDoc& document, const std::string& faults,
                              bool keepPaper, VirtualPlotterOptions& options) {
  options = OptionsForJob(document.config, document.slots[kJobDrawing].geometry);
  options.keepPaper = keepPaper;
  std::string error;
  if (!ParseFaultPlan(faults, options.faults, error)) {
    std::fprintf(stderr, "jetdesk-cli: --faults: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace jetdesk::cli
