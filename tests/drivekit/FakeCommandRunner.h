#pragma once
// A command runner for the tests: records every command and answers with outcomes given in
// advance, in order; a command beyond them succeeds. Nothing is ever started.

#include <cstddef>
#include <string>
#include <vector>

#include "CommandRunner.h"

namespace jetdesk::drivekit::test {

class FakeCommandRunner final : public CommandRunner {
 public:
  explicit FakeCommandRunner(std::vector<CommandOutcome> outcomes = {})
      : outcomes_(std::move(outcomes)) {}

  CommandOutcome Run(const std::vector<std::string>& argv) override {
    commands.push_back(argv);
    if (commands.size() <= outcomes_.size()) return outcomes_[commands.size() - 1];
    return Exited(0);
  }

  // A command that ran and exited with `code`, having written `errorOutput` to stderr and
  // `output` to stdout.
  static CommandOutcome Exited(int code, std::string errorOutput = {}, std::string output = {}) {
    CommandOutcome outcome;
    outcome.started = true;
    outcome.exitCode = code;
    outcome.output = std::move(output);
    outcome.errorOutput = std::move(errorOutput);
    return outcome;
  }
  // A command that could not be started, with errno `error`.
  static CommandOutcome NotStarted(int error) {
    CommandOutcome outcome;
    outcome.startError = error;
    return outcome;
  }
  // A command ended by signal `signal`.
  static CommandOutcome Killed(int signal) {
    CommandOutcome outcome;
    outcome.started = true;
    outcome.signal = signal;
    return outcome;
  }

  std::vector<std::vector<std::string>> commands;  // every command run, in order

 private:
  std::vector<CommandOutcome> outcomes_;
};

}  // namespace jetdesk::drivekit::test
