/*
 * Table-driven check of JobFinished: a job counts as finished when its geometry has no positive
 * width or length, when the band cursor has reached the band count, or when the controller has
 * stopped, and the check must leave the stop flag cleared.
 */
#include "link/PrintRun.h"

#include <gtest/gtest.h>

namespace jetdesk {
namespace {

TEST(JobFinishedTest, FinishedWhenNothingIsLeftOrTheControllerStopped) {
  struct Case {
    const char* name;
    int32_t widthSteps;
    int32_t lengthSteps;
    int32_t cursor;
    bool stopped;
    bool finished;
  };
  const Case cases[] = {
      {"bands left", 10, 10, 4, false, false},
      {"no width", 0, 10, 0, false, true},
      {"negative length", 10, -1, 0, false, true},
      {"every band sent", 10, 10, 8, false, true},
      {"cursor past the end", 10, 10, 12, false, true},
      {"controller stopped", 10, 10, 4, true, true},
      {"stopped and empty", 0, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    JobGeometry geometry;
    geometry.widthSteps = c.widthSteps;
    geometry.lengthSteps = c.lengthSteps;
    // With eight bands, a cursor of 4 still leaves bands to send, while 8 or 12 means every band
    // went out.
    geometry.bandCount = 8;
    PrintRun run;
    run.bandCursor = c.cursor;
    run.deviceStopped = c.stopped;
    EXPECT_EQ(JobFinished(geometry, run), c.finished) << c.name;
    // Even in the stopped cases the flag is expected to be false after the call, so JobFinished
    // must consume it rather than only read it.
    EXPECT_FALSE(run.deviceStopped) << c.name;
  }
}

}  // namespace
}  // namespace jetdesk
