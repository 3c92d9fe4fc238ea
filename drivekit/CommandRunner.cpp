#include "CommandRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

extern char** environ;

namespace jetdesk::drivekit {
namespace {

// Standard error kept of a command, bytes; the rest is read and dropped so it never blocks.
constexpr size_t kErrorOutputLimit = 64 * 1024;
constexpr size_t kReadChunk = 4096;  // bytes per read

// Reads `fd` to its end into `text`, keeping at most kErrorOutputLimit bytes.
void DrainInto(int fd, std::string& text) {
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    const size_t room = kErrorOutputLimit - text.size();
    text.append(chunk, std::min(room, static_cast<size_t>(got)));
  }
}

// Waits for `child` to end and records how it ended.
void WaitFor(pid_t child, CommandOutcome& outcome) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return;
  }
  if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

}  // namespace

std::string CommandOutcome::EndingText() const {
  return signal != 0 ? "被信号 " + std::to_string(signal) + " 终止"
                     : "退出码 " + std::to_string(exitCode);
}

std::string CommandOutcome::FirstErrorLine() const {
  const size_t start = errorOutput.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  const size_t end = errorOutput.find_first_of("\r\n", start);
  return errorOutput.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string CommandOutcome::WithErrorLine(std::string message) const {
  if (const std::string line = FirstErrorLine(); !line.empty()) message += "：" + line;
  return message;
}

CommandOutcome SpawnCommandRunner::Run(const std::vector<std::string>& argv) {
  CommandOutcome outcome;
  if (argv.empty()) {
    outcome.startError = EINVAL;
    return outcome;
  }
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    outcome.startError = errno;
    return outcome;
  }
  // The child's standard error becomes the pipe's write end; dup2 clears close-on-exec.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
  pid_t child = 0;
  const int spawnError = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(errorPipe[1]);
  if (spawnError != 0) {
    close(errorPipe[0]);
    outcome.startError = spawnError;
    return outcome;
  }
  outcome.started = true;
  DrainInto(errorPipe[0], outcome.errorOutput);
  close(errorPipe[0]);
  WaitFor(child, outcome);
  return outcome;
}

}  // namespace jetdesk::drivekit
