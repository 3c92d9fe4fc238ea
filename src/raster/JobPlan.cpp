#include "raster/JobPlan.h"

#include <algorithm>

namespace jetdesk {
namespace {

// Passes in a frame with fewer than three cartridges, and with three or four.
constexpr int kFourPasses = 4;
constexpr int kTwoPasses = 2;
// Cartridge counts from which each frame holds two passes.
constexpr int kCartridgesForTwoPasses = 3;
// Column A and B bits of holder slots 0 and 1; shifted by mode − 1 for the slot pair.
constexpr uint16_t kSlotPairMask = 0x0033;
// Where each of the four passes puts its slot pair's bits in a frame word.
constexpr std::array<int, kFourPasses> kFourPassShift = {0, 2, 8, 10};
// With three or four cartridges a pass fills one byte of the frame word.
constexpr uint16_t kLowByte = 0x00FF;
constexpr int kHighByteShift = 8;

bool SlotFitted(const PrintConfig& config, int slot) {
  return config.JetPrintHeadOpenStatus[static_cast<size_t>(2 * slot)] == 1;
}

// The first holder slot of a run of `count` neighbouring fitted slots, or -1 when
// none exists or the count is not one a holder takes. Neighbouring slots keep the
// cartridges in one packed slot pair (or the whole holder) for the controller.
int FirstFittedRun(const PrintConfig& config, int count) {
  if (count < 1 || count > kHolderSlots) return -1;
  for (int first = 0; first + count <= kHolderSlots; ++first) {
    bool all = true;
    for (int s = first; s < first + count; ++s) all = all && SlotFitted(config, s);
    if (all) return first;
  }
  return -1;
}

// The slot pair to pack for one or two cartridges starting at `first`. A single
// cartridge in slot 1 still packs with slot 0.
uint8_t ModeForRun(int count, int first) {
  if (count == 1) return first < 2 ? kModeSlots01 : kModeSlots23;
  return static_cast<uint8_t>(first + 1);
}

}  // namespace

int PassesPerFrame(int cartridges) {
  return cartridges < kCartridgesForTwoPasses ? kFourPasses : kTwoPasses;
}

JobPlan PlanJob(const PrintConfig& config) {
  JobPlan plan;
  const int count = config.JetPrintHead;
  plan.cartridges = std::min<uint8_t>(config.JetPrintHead, kHolderSlots);
  plan.passesPerFrame = PassesPerFrame(count);
  const int first = FirstFittedRun(config, count);
  plan.slotsFit = first >= 0;
  if (!plan.slotsFit) return plan;
  for (int k = 0; k < count; ++k) {
    const int slot = first + k;
    plan.cartridgeSlot[static_cast<size_t>(k)] = static_cast<uint8_t>(slot);
    plan.offsetA[static_cast<size_t>(k)] = config.JetPrintHeadValueX[static_cast<size_t>(2 * slot)];
    plan.offsetB[static_cast<size_t>(k)] =
        config.JetPrintHeadValueX[static_cast<size_t>(2 * slot + 1)];
  }
  // Three or four cartridges fill the whole frame word; only a pair is packed by mode.
  if (count < kCartridgesForTwoPasses) plan.cartridgeMode = ModeForRun(count, first);
  return plan;
}

JobPlan PlanJob(const PrintConfig& config, UserPrompt& prompt) {
  const JobPlan plan = PlanJob(config);
  const int count = config.JetPrintHead;
  const bool fillsHolder = count >= kCartridgesForTwoPasses && count <= kMaxCartridges;
  if (!fillsHolder && !plan.slotsFit) prompt.ShowMessage(kBadCartridgeSetup);
  return plan;
}

PassPacking PackingOfPass(int pass, const JobPlan& plan) {
  if (plan.passesPerFrame == kFourPasses) {
    // Mode 0 (no fitting slot pair) selects nothing: the pass packs as blank.
    const int mode = plan.cartridgeMode;
    if (pass < 0 || pass >= kFourPasses || mode < kModeSlots01 || mode > kModeSlots23) return {};
    const int down = mode - 1;
    return {static_cast<uint16_t>(kSlotPairMask << down), down,
            kFourPassShift[static_cast<size_t>(pass)]};
  }
  // Two passes: a frame has room for no more, later ones are left out.
  if (pass < 0 || pass >= kTwoPasses) return {};
  return {kLowByte, 0, pass == 0 ? 0 : kHighByteShift};
}

}  // namespace jetdesk
