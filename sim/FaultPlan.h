#pragma once
// Faults the virtual plotter plays on demand, read from a text such as
// "corrupt=2,wire=1,notready=0.1,unplug=3@1,seed=7". Random faults come from a seeded source,
// so a failing run can be repeated exactly.

#include <cstdint>
#include <string>
#include <string_view>

namespace jetdesk {

// Frames are numbered in the order the plotter accepts them within a job, the leader being
// frame 0. A fault "after frame F" happens once frame F of the first job has been accepted.
// Counted transfers (corrupt=N, wire=N) are counted from the first transfer of all.
struct FaultPlan {
  int32_t corruptFrames = 0;      // frame transfers, from the first, corrupted in the
                                  // plotter's memory (its DMA sum is right, its DRAM sum not)
  int32_t wireFrames = 0;         // frame transfers, from the first, with a word damaged on
                                  // the wire (both its DMA and DRAM sums are wrong)
  double corruptRate = 0;         // chance that any other frame transfer arrives corrupted
  double notReadyRate = 0;        // chance that a reply read gives "not ready" (0xFF)
  uint32_t unplugMs = 0;          // how long the plotter vanishes, ms of Clock time; 0: never
  int32_t unplugAfterFrame = -1;  // frame after which it vanishes
  int32_t pauseAfterFrame = -1;   // frame after which the controller asks to pause; -1: never
  int32_t endAfterFrame = -1;     // frame after which the controller ends the job; -1: never
  uint32_t slowPacketMs = 0;      // Clock time each raster packet takes, ms
  uint32_t seed = 1;              // seed of the random faults
};

// Reads a comma-separated list of kind=value: corrupt=N, wire=N, corrupt-rate=P, notready=P,
// unplug=S@F (S seconds, may have a fraction), pause=F, end=F, slow=MS, seed=N; an empty
// text plays no fault. False with `error` saying what is wrong (unknown kind, bad value,
// a kind given twice); `plan` is then unchanged.
bool ParseFaultPlan(std::string_view text, FaultPlan& plan, std::string& error);

}  // namespace jetdesk
