/*
 * Checks RunBothHalves, which must call the given function once with half 0 and once with half 1,
 * in parallel or one after the other. It must also pass on an exception thrown by either half.
 */
#include "platform/ParallelHalves.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace jetdesk {
namespace {

TEST(ParallelHalvesTest, BothHalvesRunOnceWhetherParallelOrNot) {
  for (const bool parallel : {true, false}) {
    std::array<int, 2> runs{};
    // runs counts calls per half index, so a half that runs twice or is skipped shows as something
    // other than {1, 1}.
    RunBothHalves(parallel, [&](int half) { ++runs[static_cast<size_t>(half)]; });
    EXPECT_EQ(runs, (std::array<int, 2>{1, 1})) << "parallel " << parallel;
  }
}

// The caller learns of a failure in either half, and only once both have finished.
TEST(ParallelHalvesTest, AFailureOfEitherHalfReachesTheCallerAfterBoth) {
  for (const int failing : {0, 1}) {
    std::array<bool, 2> finished{};
    EXPECT_THROW(RunBothHalves(true,
                               [&](int half) {
                                 if (half == failing) throw std::runtime_error("half failed");
                                 finished[static_cast<size_t>(half)] = true;
                               }),
                 std::runtime_error);
    // Whichever half threw, the other half has finished by the time the exception reaches the
    // caller.
    EXPECT_TRUE(finished[static_cast<size_t>(1 - failing)]) << "failing half " << failing;
  }
}

}  // namespace
}  // namespace jetdesk
