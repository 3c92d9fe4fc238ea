// The real runner, on harmless programs every system has.

#include "CommandRunner.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace jetdesk::drivekit {
namespace {

TEST(SpawnCommandRunner, TellsNotStartedFromFailedAndKeepsStderr) {
  SpawnCommandRunner runner;
  EXPECT_TRUE(runner.Run({"true"}).Succeeded());

  const CommandOutcome missing = runner.Run({"jetdesk-no-such-program"});
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.startError, ENOENT);

  // Found in PATH, arguments passed as they are (a space stays inside its argument).
  const CommandOutcome failed = runner.Run({"ls", "/jetdesk no such folder"});
  EXPECT_TRUE(failed.started);
  EXPECT_EQ(failed.signal, 0);
  EXPECT_EQ(failed.exitCode, 2);
  EXPECT_NE(failed.FirstErrorLine().find("/jetdesk no such folder"), std::string::npos)
      << failed.errorOutput;
  EXPECT_FALSE(failed.Succeeded());
}

}  // namespace
}  // namespace jetdesk::drivekit
