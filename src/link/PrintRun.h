#pragma once
// The run of the print thread: what changes while a job prints, and the one quit flag that
// every wait of the print path tests (the link's exchanges and device waits, the pauses
// between raster packets, the thread's own loops and its questions to the operator) and
// that the owner sets to close. One flag, so that closing can never leave a wait testing
// another one. The print thread owns the run; every field another thread touches is atomic
// (the queue's cancel moves the band cursor, views read the progress).

#include <atomic>
#include <cstdint>

#include "raster/JobGeometry.h"

namespace jetdesk {

struct PrintRun {
  std::atomic<bool> quit{false};           // the program is closing: every wait ends at once
  std::atomic<int32_t> bandCursor{0};      // first band of the next frame, bands
  std::atomic<bool> leaderPending{false};  // the next frame is the leader frame
  std::atomic<bool> deviceStopped{false};  // the controller ended the job
  std::atomic<int32_t> wordsSent{0};       // words of the last frame sent, after compression

  // Moves the cursor past the job's last band, so that no further frame is built: what
  // cancelling the job does.
  void SkipRemainingBands(const JobGeometry& geometry) { bandCursor = geometry.bandCount; }
};

// True when the job of `geometry` is complete: nothing to print, every band sent, or the
// controller stopped it (which clears deviceStopped).
bool JobFinished(const JobGeometry& geometry, PrintRun& run);

}  // namespace jetdesk
