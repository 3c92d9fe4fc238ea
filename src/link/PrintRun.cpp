/*
 * Tells whether a job is finished, clearing the controller's stop flag as it checks.
 */
#include "link/PrintRun.h"

namespace jetdesk {

bool JobFinished(const JobGeometry& geometry, PrintRun& run) {
  // Read and cleared together, so each stop answers true only once.
  const bool stopped = run.deviceStopped.exchange(false);
  return stopped || geometry.widthSteps <= 0 || geometry.lengthSteps <= 0 ||
         run.bandCursor >= geometry.bandCount;
}

}  // namespace jetdesk
