#pragma once
// What a job prints with, settled once when the job is handed over and only read after:
// the holder slots its cartridges use with their column offsets, the slot pair the
// controller packs, how many passes a frame holds and how each pass is packed. The
// rasteriser, the link, the preview and the virtual plotter all read the same plan, so
// none of them decides these again.

#include <array>
#include <cstdint>

#include "config/PrintConfig.h"
#include "platform/UserPrompt.h"

namespace jetdesk {

// Holder slots of the carriage (one cartridge each).
inline constexpr int kHolderSlots = 4;
// Shown when the fitted holder slots do not fit the cartridge count.
inline constexpr const char* kBadCartridgeSetup = "喷头配置有误，请检查！";

// Cartridge modes: which pair of holder slots a one- or two-cartridge job packs.
enum CartridgeMode : uint8_t {
  kModeUnset = 0,    // three or four cartridges, or no fitting slots
  kModeSlots01 = 1,  // holder slots 0 and 1
  kModeSlots12 = 2,  // holder slots 1 and 2
  kModeSlots23 = 3,  // holder slots 2 and 3
};

// How one pass's firing words go into frame words: ((firing AND mask) >> down) << up.
struct PassPacking {
  uint16_t mask = 0;  // firing bits the pass contributes; 0 for a pass the frame has no room for
  int down = 0;       // right shift after masking, bits
  int up = 0;         // left shift into the pass's place in the frame word, bits
};

struct JobPlan {
  uint8_t cartridges = 0;     // cartridges in use, 1 … 4
  bool slotsFit = false;      // a run of neighbouring fitted holder slots takes them all
  uint8_t cartridgeMode = 0;  // CartridgeMode sent with the job start (one or two cartridges)
  int passesPerFrame = 0;     // passes (bands) one frame holds: PassesPerFrame(cartridges)
  std::array<uint8_t, kHolderSlots> cartridgeSlot{};  // holder slot of each cartridge
  std::array<int32_t, kHolderSlots> offsetA{};        // column A offset of each cartridge, steps
  std::array<int32_t, kHolderSlots> offsetB{};        // column B offset of each cartridge, steps
};

// Passes one frame holds for `cartridges` cartridges: four below three cartridges, else
// two. The only place that decides it.
int PassesPerFrame(int cartridges);

// The plan for the configured head. Cartridges that find no run of fitted slots print
// from slot 0 with zero offsets (slotsFit false, mode unset).
JobPlan PlanJob(const PrintConfig& config);
// As PlanJob, and shows kBadCartridgeSetup when one or two cartridges find no fitting
// slot pair (the mode stays unset).
JobPlan PlanJob(const PrintConfig& config, UserPrompt& prompt);

// The packing of pass `pass` of a frame for the plan.
PassPacking PackingOfPass(int pass, const JobPlan& plan);

// Odd passes of a frame run right to left.
inline bool PassRunsReverse(int pass) {
  return pass % 2 == 1;
}

}  // namespace jetdesk
