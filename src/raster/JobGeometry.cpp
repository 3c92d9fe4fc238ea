#include "raster/JobGeometry.h"

#include <algorithm>
#include <limits>

#include "platform/Numeric.h"
#include "raster/JobPlan.h"

namespace jetdesk {
namespace {

// Centimetres to plot units for the start position. The divisor is the single-precision
// unit length widened to double, which is why 10 cm gives 3999 units rather than 4000;
// the queue's remarks and the controller's start figures are built on that value.
constexpr double kMmPerCm = 10.0;
constexpr double kStartUnitMm = static_cast<double>(kMmPerPlotUnit);
// Band counts are rounded up to whole frames of four bands.
constexpr int64_t kBandCountMultiple = 4;

// Carriage steps of `metres` at the configured resolution, truncated in single precision.
int32_t StepsOf(const PrintConfig& config, float metres) {
  return TruncateToInt32(static_cast<float>(config.DPINumPerM) * metres);
}

// Bands the drawing touches plus the label margin, rounded to a multiple of four.
int32_t BandCountFor(float maxY, int32_t bandHeight) {
  if (bandHeight <= 0) return 0;
  const int64_t touched =
      TruncateToInt32(static_cast<float>(bandHeight) + maxY - 1.0f) / bandHeight;
  int64_t count = touched + (touched % 2 == 0 ? kBandMargin : kBandMargin + 1);
  if (count % kBandCountMultiple != 0) count += 2;
  constexpr int64_t kLargest =
      std::numeric_limits<int32_t>::max() / kBandCountMultiple * kBandCountMultiple;
  return static_cast<int32_t>(std::min(count, kLargest));
}

}  // namespace

void ResetGeometry(JobGeometry& geometry) {
  const float startCm = geometry.startCm;
  const int32_t startUnits = geometry.startUnits;
  geometry.bandHeight = 0;
  geometry.bandCount = 0;
  geometry.segmentCount = 0;
  geometry.extents = {};
  geometry.widthM = 0;
  geometry.lengthM = 0;
  geometry.widthSteps = 0;
  geometry.lengthSteps = 0;
  geometry.bytesPerRow = 0;
  geometry.firingSlots = 0;
  geometry.columns = 0;
  geometry.firingWords = 0;
  geometry.columnsPlusMargin = 0;
  geometry.leftMarginSteps = kResetMarginSteps;
  geometry.extentSteps = kResetMarginSteps;
  geometry.bandsPerFrame = 0;
  geometry.stepB = 1;
  geometry.startCm = startCm;
  geometry.startUnits = startUnits;
}

void DeriveGeometry(JobGeometry& geometry, const PlotDrawing& drawing, const PrintConfig& config) {
  geometry.segmentCount = static_cast<uint32_t>(drawing.segments.size());
  geometry.extents = drawing.extents;
  geometry.widthM = drawing.widthM;
  geometry.lengthM = drawing.lengthM;

  // The carriage never sweeps less than the minimum travel, however narrow the drawing.
  const float sweptM = drawing.widthM < kMinCarriageTravelM ? kMinCarriageTravelM : drawing.widthM;
  geometry.widthSteps = StepsOf(config, sweptM);
  geometry.lengthSteps = StepsOf(config, drawing.lengthM);

  const int cartridges = config.JetPrintHead;
  geometry.bandHeight = TruncateToInt32(static_cast<float>(kPlotUnitsPerMm) * config.EdLineSection *
                                        static_cast<float>(cartridges));
  geometry.bandCount = BandCountFor(drawing.extents.maxY, geometry.bandHeight);
  geometry.bandsPerFrame = PassesPerFrame(cartridges);
}

int32_t StartUnitsFromCm(float startCm) {
  return TruncateToInt32(static_cast<double>(startCm) * kMmPerCm / kStartUnitMm);
}

}  // namespace jetdesk
