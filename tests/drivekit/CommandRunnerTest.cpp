// The real runner, on harmless programs every system has and on a writer of our own.

#include "CommandRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace jetdesk::drivekit {
namespace {

constexpr size_t kKeptBytes = 64 * 1024;  // what the runner keeps of each stream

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

// Each stream lands in its own text, and a command that fills one pipe while the other is
// quiet runs to its end: more than a pipe holds goes to one stream before the other says
// anything.
TEST(SpawnCommandRunner, CollectsBothStreamsWhateverTheOrder) {
  struct Case {
    std::vector<std::string> writes;  // the writer's arguments
    size_t outputBytes;               // of 'o' expected in output
    size_t errorBytes;                // of 'e' expected in errorOutput
  };
  const Case cases[] = {
      {{"out:12"}, 12, 0},
      {{"err:200000", "out:10"}, 10, kKeptBytes},
      {{"out:200000", "err:10"}, kKeptBytes, 10},
      {{"out:100", "err:300000", "out:300000"}, kKeptBytes, kKeptBytes},
  };
  SpawnCommandRunner runner;
  for (const Case& c : cases) {
    std::vector<std::string> command = {JETDESK_STREAM_WRITER};
    command.insert(command.end(), c.writes.begin(), c.writes.end());
    const CommandOutcome outcome = runner.Run(command);
    EXPECT_TRUE(outcome.Succeeded()) << outcome.EndingText();
    EXPECT_EQ(outcome.output, std::string(c.outputBytes, 'o')) << c.writes.front();
    EXPECT_EQ(outcome.errorOutput, std::string(c.errorBytes, 'e')) << c.writes.front();
  }
}

}  // namespace
}  // namespace jetdesk::drivekit
