#pragma once
// The run of the print thread: what changes while a job prints, owned by the print thread,
// and the one quit flag that every wait of the print path tests (the link's exchanges and
// device waits, the pauses between raster packets, the thread's own loops and its
// questions to the operator) and that the owner sets to close. One flag, so that closing
// can never leave a wait testing another one.

#include <atomic>

namespace jetdesk {

struct PrintRun {
  std::atomic<bool> quit{false};           // the program is closing: every wait ends at once
  std::atomic<bool> leaderPending{false};  // the next frame is the leader frame
  std::atomic<bool> deviceStopped{false};  // the controller ended the job
};

}  // namespace jetdesk
