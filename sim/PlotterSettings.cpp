#include "sim/PlotterSettings.h"

#include <algorithm>

#include "raster/JobPlan.h"
#include "raster/RasterEngine.h"

namespace jetdesk {
namespace {

// Column values travel as 16 bits.
constexpr int32_t kColumnMask = 0xFFFF;
constexpr int32_t kPixelsPerByte = 8;

// How far the fitted columns reach beyond the first, steps (0 when none sits further):
// the part of a pass's columns that is head, not paper.
int32_t HeadReachSteps(const PrintConfig& settings) {
  int32_t reach = 0;
  for (int i = 0; i < kNozzleColumns; ++i) {
    if (settings.JetPrintHeadOpenStatus[static_cast<size_t>(i)] == 1) {
      reach = std::max(reach, settings.JetPrintHeadValueX[static_cast<size_t>(i)]);
    }
  }
  return reach;
}

// The cartridges whose bands make up `paperStep`, or 0 when it is no whole number of
// bands a holder takes.
int CartridgesOfStep(int32_t paperStep, int32_t bandStep) {
  if (paperStep <= 0 || bandStep <= 0 || paperStep % bandStep != 0) return 0;
  const int32_t cartridges = paperStep / bandStep;
  return cartridges <= kMaxCartridges ? cartridges : 0;
}

void AddNote(std::string& note, const std::string& text) {
  note += note.empty() ? text : "; " + text;
}

}  // namespace

PrintConfig LoadPlotterSettings(const std::filesystem::path& iniPath) {
  PrintConfig settings;
  settings.Load(iniPath);
  return settings;
}

bool LearnLayout(const PrintConfig& settings, const WireParameters& wire, PaperSetup& setup,
                 std::string& note) {
  note.clear();
  if (wire.startColumn < 0 || wire.endColumn < 0) {
    note = "the job sent no start and end column (commands 1 and 3)";
    return false;
  }
  const int32_t columns = (wire.endColumn - wire.startColumn) & kColumnMask;
  const int32_t paperColumns = columns - HeadReachSteps(settings);
  if (paperColumns < kPixelsPerByte || paperColumns % kPixelsPerByte != 0) {
    note = "a pass of " + std::to_string(columns) + " columns does not fit the head (its " +
           "columns reach " + std::to_string(HeadReachSteps(settings)) + " steps)";
    return false;
  }
  int cartridges = CartridgesOfStep(wire.paperStep, settings.EdStepB);
  if (cartridges == 0) {
    cartridges = std::clamp<int>(settings.JetPrintHead, 1, kMaxCartridges);
    AddNote(note, "cartridges (" + std::to_string(cartridges) +
                      ") from the settings: the paper step " + std::to_string(wire.paperStep) +
                      " is no whole number of bands of " + std::to_string(settings.EdStepB));
  }
  // The cartridges sit in the first run of fitted holder slots, as the head is set up.
  PrintConfig head = settings;
  head.JetPrintHead = static_cast<uint8_t>(cartridges);
  const JobPlan plan = PlanJob(head);
  if (plan.cartridgeMode != wire.cartridgeMode) {
    AddNote(note, "the job start asked for slot pair " + std::to_string(wire.cartridgeMode) +
                      ", the fitted slots give " + std::to_string(plan.cartridgeMode));
  }
  setup = PaperSetup{};
  setup.bytesPerRow = paperColumns / kPixelsPerByte;
  setup.columns = columns;
  setup.firingSlots = settings.firingSlots;
  setup.firingWords = settings.firingSlots * (columns + kColumnMargin);
  setup.nozzlesPerCartridge = settings.nozzlesPerCartridge;
  setup.cartridges = cartridges;
  for (size_t k = 0; k < kHolderSlots; ++k) {
    setup.cartridgeSlot[k] = plan.cartridgeSlot[k];
    setup.offsetA[k] = plan.offsetA[k];
    setup.offsetB[k] = plan.offsetB[k];
    setup.reverseShift[k] = settings.JetPrintHeadValueY[2 * k];
  }
  return true;
}

}  // namespace jetdesk
