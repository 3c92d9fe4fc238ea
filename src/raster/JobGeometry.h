#pragma once
// Band and raster geometry of one drawing slot, derived from the placed drawing and
// the configuration; what the rasteriser and the controller work from.

#include <cstdint>

#include "config/PrintConfig.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// A narrower drawing is still swept over this width, metres.
inline constexpr float kMinCarriageTravelM = 0.6f;
// Bands added below every drawing (room for the end label).
inline constexpr int32_t kBandMargin = 8;
// Reset value of leftMarginSteps and extentSteps, carriage steps.
inline constexpr int32_t kResetMarginSteps = 400;

struct JobGeometry {
  int32_t bandHeight = 0;         // plot units per band (500 per cartridge)
  int32_t bandCount = 0;          // bands, margin included; a multiple of 4
  uint32_t segmentCount = 0;      // strokes of the drawing
  Extents extents;                // copied from the drawing, plot units
  float widthM = 0;               // copied from the drawing, metres
  float lengthM = 0;              // copied from the drawing, metres
  int32_t widthSteps = 0;         // carriage steps across the drawing
  int32_t lengthSteps = 0;        // carriage-step units along the paper
  int32_t bytesPerRow = 0;        // bytes of one nozzle-row bitmap
  int32_t firingSlots = 0;        // firing slots per step column (HP45 or Xaar head)
  int32_t columns = 0;            // step columns of a pass: 8 × bytesPerRow + maxOffset
  int32_t firingWords = 0;        // 16-bit words of the firing buffer and of a frame
  int32_t columnsPlusMargin = 0;  // columns + 100
  int32_t leftMarginSteps = kResetMarginSteps;  // left margin, carriage steps
  int32_t extentSteps = kResetMarginSteps;      // left margin plus columns, carriage steps
  int32_t bandsPerFrame = 0;  // bands one frame advances: PassesPerFrame of the cartridges
  int32_t stepB = 1;          // EdStepB × cartridges, for the controller
  float startCm = 0;          // start position as entered, centimetres
  int32_t startUnits = 0;     // start position, plot units
};

// Zeroes every field except leftMarginSteps = extentSteps = 400 and stepB = 1; the start
// position (startCm, startUnits) stays as the queue set it.
void ResetGeometry(JobGeometry& geometry);

// Copies the drawing's counts and sizes and derives steps, band height, band count
// and bands per frame for `config`.
void DeriveGeometry(JobGeometry& geometry, const PlotDrawing& drawing, const PrintConfig& config);

// Plot units of a start position given in centimetres (truncated; 10 cm gives 3999).
int32_t StartUnitsFromCm(float startCm);

}  // namespace jetdesk
