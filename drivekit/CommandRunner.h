#pragma once
// Running another program (udevadm, pkexec) from an argument vector, never through a shell,
// and learning how it ended. The installer takes the runner as an interface so that tests
// can stand in for the system's programs.

#include <string>
#include <vector>

namespace jetdesk::drivekit {

// How a command ended.
struct CommandOutcome {
  bool started = false;     // whether the program could be started at all
  int startError = 0;       // errno of the failed start; 0 when it started
  int exitCode = -1;        // its exit status; -1 when it did not exit on its own
  int signal = 0;           // the signal that ended it; 0 when it exited on its own
  std::string output;       // what it wrote to its standard output (the first 64 KiB)
  std::string errorOutput;  // what it wrote to its standard error (the first 64 KiB)

  bool Succeeded() const { return started && signal == 0 && exitCode == 0; }
  // How a started command ended, for a message: "退出码 N" or "被信号 N 终止".
  std::string EndingText() const;
  // The first non-blank line of errorOutput; empty when it wrote nothing.
  std::string FirstErrorLine() const;
  // `message`, followed by "：" and FirstErrorLine() when the command said something.
  std::string WithErrorLine(std::string message) const;
};

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs `argv` (argv[0] is looked up in PATH when it has no slash) and waits for it to end.
  // An empty `argv` does not start.
  virtual CommandOutcome Run(const std::vector<std::string>& argv) = 0;
};

// Starts the program with posix_spawnp, collects its standard output and standard error
// through two pipes, read together as data arrives so that a program filling one while we
// wait on the other never stalls, and waits for it with waitpid. Standard input is shared
// with this process.
class SpawnCommandRunner final : public CommandRunner {
 public:
  CommandOutcome Run(const std::vector<std::string>& argv) override;
};

}  // namespace jetdesk::drivekit
