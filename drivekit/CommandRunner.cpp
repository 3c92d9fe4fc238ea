#include "CommandRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

extern char** environ;

namespace jetdesk::drivekit {
namespace {

// Output kept of each stream of a command, bytes; the rest is read and dropped so that the
// command never blocks on a full pipe.
constexpr size_t kOutputLimit = 64 * 1024;
constexpr size_t kReadChunk = 4096;  // bytes per read

// A pipe whose ends still open are closed when it goes.
class Pipe {
 public:
  Pipe() = default;
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    CloseReadEnd();
    CloseWriteEnd();
  }

  // Opens both ends close-on-exec. Returns 0 or errno.
  int Open() { return pipe2(ends_, O_CLOEXEC) == 0 ? 0 : errno; }
  int ReadEnd() const { return ends_[0]; }
  int WriteEnd() const { return ends_[1]; }
  void CloseReadEnd() { Close(ends_[0]); }
  void CloseWriteEnd() { Close(ends_[1]); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  int ends_[2] = {-1, -1};  // read end, write end; -1 when closed
};

// Reads what `fd` has into `text`, keeping at most kOutputLimit bytes. False at the end of
// the stream or on a read error.
bool ReadSome(int fd, std::string& text) {
  char chunk[kReadChunk];
  ssize_t got = 0;
  do {
    got = read(fd, chunk, sizeof chunk);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  text.append(chunk, std::min(kOutputLimit - text.size(), static_cast<size_t>(got)));
  return true;
}

// Reads both streams to their ends, each as soon as it has data.
void DrainBoth(int outputFd, std::string& output, int errorFd, std::string& errorOutput) {
  pollfd streams[] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
  std::string* texts[] = {&output, &errorOutput};
  size_t open = std::size(streams);
  while (open > 0) {
    if (poll(streams, std::size(streams), -1) < 0) {
      if (errno == EINTR) continue;
      return;  // the pipes close next: the command then fails to write instead of waiting
    }
    for (size_t i = 0; i < std::size(streams); ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      if (!ReadSome(streams[i].fd, *texts[i])) {
        streams[i].fd = -1;  // poll skips it from now on
        --open;
      }
    }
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

  Pipe outputPipe;
  Pipe errorPipe;
  int pipeError = outputPipe.Open();
  if (pipeError == 0) pipeError = errorPipe.Open();
  if (pipeError != 0) {
    outcome.startError = pipeError;
    return outcome;
  }
  // The child's standard output and error become the pipes' write ends; dup2 clears
  // close-on-exec on the copies.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outputPipe.WriteEnd(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errorPipe.WriteEnd(), STDERR_FILENO);
  pid_t child = 0;
  const int spawnError = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Only the child may hold the write ends, or the reads below would never see the end.
  outputPipe.CloseWriteEnd();
  errorPipe.CloseWriteEnd();
  if (spawnError != 0) {
    outcome.startError = spawnError;
    return outcome;
  }
  outcome.started = true;
  DrainBoth(outputPipe.ReadEnd(), outcome.output, errorPipe.ReadEnd(), outcome.errorOutput);
  outputPipe.CloseReadEnd();
  errorPipe.CloseReadEnd();
  WaitFor(child, outcome);
  return outcome;
}

}  // namespace jetdesk::drivekit
