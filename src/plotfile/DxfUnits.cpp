/*
 * Chooses the millimetres-per-unit scale and the unit's display name for a DXF drawing from the
 * first unit source present. That is the "Units:" text, then $INSUNITS looked up in kInsUnits,
 * then $MEASUREMENT. Each branch ends in SetUnit or a user-facing error.
 */
#include "plotfile/DxfUnits.h"

#include <algorithm>
#include <cctype>

namespace jetdesk {
namespace {

constexpr double kMmPerInch = 25.4;

struct NamedUnit {
  int code;          // $INSUNITS value
  const char* name;  // as `info` shows it
  double mmPerUnit;  // millimetres per unit
};
// The $INSUNITS values a garment or plotter drawing can sensibly use.
constexpr NamedUnit kInsUnits[] = {
    {1, "inch", kMmPerInch}, {2, "foot", 12 * kMmPerInch}, {4, "mm", 1.0}, {5, "cm", 10.0},
    {6, "m", 1000.0},
};
// $MEASUREMENT: 0 for English (inches), 1 for metric.
constexpr int kEnglishMeasurement = 0;
constexpr int kMetricMeasurement = 1;

void SetUnit(DxfSummary& summary, const char* name, double mmPerUnit) {
  summary.unitName = name;
  summary.mmPerUnit = mmPerUnit;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

bool ResolveDxfUnits(DxfDrawing& drawing, std::string& error) {
  DxfSummary& summary = drawing.summary;
  // The "Units:" text wins even when $INSUNITS or $MEASUREMENT is also set.
  if (!drawing.unitsText.empty()) {
    const std::string units = Upper(drawing.unitsText);
    if (units == "METRIC") {
      SetUnit(summary, "mm", 1.0);
    } else if (units == "ENGLISH") {
      SetUnit(summary, "inch", kMmPerInch);
    } else {
      error = "DXF 文件的单位无法识别（Units: " + drawing.unitsText + "）！";
      return false;
    }
    return true;
  }
  // Zero falls through to $MEASUREMENT; any nonzero code missing from kInsUnits, e.g. 3, fails
  // instead of guessing.
  if (drawing.insUnits != 0) {
    for (const NamedUnit& unit : kInsUnits) {
      if (unit.code == drawing.insUnits) {
        SetUnit(summary, unit.name, unit.mmPerUnit);
        return true;
      }
    }
    error = "DXF 文件的单位无法识别（$INSUNITS=" + std::to_string(drawing.insUnits) + "）！";
    return false;
  }
  if (drawing.measurement == kEnglishMeasurement) {
    SetUnit(summary, "inch", kMmPerInch);
  } else if (drawing.measurement == kMetricMeasurement || drawing.measurement < 0) {
    SetUnit(summary, "mm", 1.0);
  } else {
    error = "DXF 文件的单位无法识别（$MEASUREMENT=" + std::to_string(drawing.measurement) + "）！";
    return false;
  }
  return true;
}

}  // namespace jetdesk
