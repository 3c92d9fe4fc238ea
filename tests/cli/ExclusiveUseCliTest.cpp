// One program per work folder and per USB plotter, between real processes: a second
// `serve` on the folder (under any spelling, through a link, as another user) or on the
// plotter ends at once with status 2 and names the first; a first killed outright blocks
// nobody.

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/WorkFolderLock.h"
#include "support/TestSupport.h"

extern char** environ;

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

// Longest wait for a program to say something or to end.
constexpr std::chrono::seconds kLongestWait{60};
// What serve says once it serves its folder.
constexpr std::string_view kServing = "jetdesk-cli: serving ";
// Exit status of a program refused what another holds.
constexpr int kRefusedStatus = 2;

// A program started with its stderr on a pipe the test reads and its stdout in a file;
// killed, if still running, when the test ends with it.
class Program {
 public:
  // Runs `argv` (argv[0] looked up in PATH), stdout into `out`.
  Program(const std::vector<std::string>& argv, const fs::path& out) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&files, pipe[1], 2);
    std::vector<std::string> words = argv;
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    if (posix_spawnp(&pid_, pointers[0], &files, nullptr, pointers.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&files);
    ::close(pipe[1]);
    stderr_ = pipe[0];
  }
  ~Program() {
    Kill();
    if (stderr_ >= 0) ::close(stderr_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  // All it wrote to stderr so far.
  const std::string& Said() const { return said_; }

  // Reads its stderr until `text` is in it; false when the program closed stderr first or
  // kLongestWait passed.
  bool WaitFor(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (said_.find(text) == std::string::npos) {
      if (!ReadMore(deadline)) return false;
    }
    return true;
  }
  // Reads its stderr to the end and returns its exit status; -1 when it did not end within
  // kLongestWait (it is killed) or was not started.
  int Finish() {
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (ReadMore(deadline)) {
    }
    if (std::chrono::steady_clock::now() >= deadline) Kill();
    int raw = 0;
    if (pid_ < 0 || ::waitpid(pid_, &raw, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  // Ends it outright, as a crash or kill -9 does, and reaps it.
  void Kill() {
    if (pid_ < 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // Waits for more of stderr until `deadline`; false at its end or past the deadline.
  bool ReadMore(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (stderr_ < 0 || left.count() <= 0) return false;
    pollfd ready{stderr_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t got = ::read(stderr_, buffer, sizeof buffer);
    if (got <= 0) return false;
    said_.append(buffer, static_cast<size_t>(got));
    return true;
  }

  pid_t pid_ = -1;    // the running program; -1 once reaped
  int stderr_ = -1;   // read end of its stderr
  std::string said_;  // what it wrote to stderr
};

std::string UserName(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

std::string UsbIdsOfThisRun() {
  char ids[16];
  std::snprintf(ids, sizeof ids, "fe03:%04x", static_cast<unsigned>(::getpid()) & 0xffffU);
  return ids;
}

// A folder for the test: a configuration naming a plotter of its own, a work folder with a
// plot file in it and a symbolic link to that folder.
struct Bench {
  test::TempDir dir;
  fs::path work = dir.path() / "work";
  fs::path link = dir.path() / "link";
  fs::path config = dir.path() / "config.ini";
  fs::path journal = dir.path() / "journal.sqlite";
  // USB ids of no real plotter, and of no other run of these tests on the machine.
  std::string usbIds = UsbIdsOfThisRun();

  Bench() {
    fs::create_directory(work);
    fs::create_directory_symlink(work, link);
    dir.WriteFile("work/a.plt", "IN;PU0,0;PD400,0;PU;");
    std::ifstream sample(test::SourceDir() / "samples" / "config.ini");
    std::ofstream out(config);
    out << sample.rdbuf() << "[USB]\nVENDORID=" << usbIds.substr(0, 4)
        << "\nPRODUCTID=" << usbIds.substr(5) << "\n[WEB]\nLISTEN=\n";
  }

  // jetdesk-cli with this folder's configuration and journal, then `args`.
  std::vector<std::string> Cli(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {JETDESK_CLI, "--config", config.string(), "--journal",
                                     journal.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  fs::path Out(const std::string& name) const { return dir.path() / (name + ".out"); }
};

std::string Refused(const std::string& what, const Program& holder, uid_t uid) {
  return "jetdesk-cli: " + what + " is in use by another program: jetdesk-cli (process " +
         std::to_string(holder.Pid()) + ", user " + UserName(uid) + ")\n";
}

TEST(ExclusiveUseCli, ASecondServeOnTheFolderIsRefusedUnderEverySpelling) {
  Bench b;
  Program first(
      b.Cli({"serve", "--virtual-plotter", "--hold-existing", "--work-dir", b.work.string()}),
      b.Out("first"));
  ASSERT_TRUE(first.WaitFor(kServing)) << first.Said();

  for (const std::string& spelling : {b.work.string(), b.work.string() + "/",
                                      (b.work / ".." / "work").string(), b.link.string()}) {
    Program second(b.Cli({"serve", "--virtual-plotter", "--work-dir", spelling}), b.Out("second"));
    EXPECT_EQ(second.Finish(), kRefusedStatus) << second.Said();
    EXPECT_EQ(second.Said(), Refused("work folder " + spelling, first, ::getuid()));
    EXPECT_EQ(test::ReadFileText(b.Out("second")), "") << "the refused one queued nothing";
  }

  // Killed outright, the first leaves its lock file behind; it blocks nobody.
  first.Kill();
  ASSERT_TRUE(fs::exists(b.work / kWorkFolderLockFileName));
  Program next(
      b.Cli({"serve", "--virtual-plotter", "--hold-existing", "--work-dir", b.link.string()}),
      b.Out("next"));
  EXPECT_TRUE(next.WaitFor(kServing)) << next.Said();
}

TEST(ExclusiveUseCli, AProgramOnTheUsbPlotterOfAnotherIsRefused) {
  Bench b;
  const fs::path elsewhere = b.dir.path() / "elsewhere";
  fs::create_directory(elsewhere);
  Program first(b.Cli({"serve", "--hold-existing", "--work-dir", b.work.string()}), b.Out("first"));
  ASSERT_TRUE(first.WaitFor(kServing)) << first.Said();

  const std::string refused = Refused("the plotter " + b.usbIds, first, ::getuid());
  Program serve(b.Cli({"serve", "--work-dir", elsewhere.string()}), b.Out("serve"));
  EXPECT_EQ(serve.Finish(), kRefusedStatus) << serve.Said();
  EXPECT_EQ(serve.Said(), refused);
  Program print(b.Cli({"print", (b.work / "a.plt").string()}), b.Out("print"));
  EXPECT_EQ(print.Finish(), kRefusedStatus) << print.Said();
  EXPECT_EQ(print.Said(), refused);

  // A virtual plotter is each program's own.
  Program virtualPlotter(b.Cli({"serve", "--virtual-plotter", "--work-dir", elsewhere.string()}),
                         b.Out("virtual"));
  EXPECT_TRUE(virtualPlotter.WaitFor(kServing)) << virtualPlotter.Said();
}

// Another user of the machine meets the same lock. Needs root to start a program as user
// nobody, which must be able to run the program from where it was built.
TEST(ExclusiveUseCli, AnotherUserMeetsTheSameLock) {
  if (::getuid() != 0) GTEST_SKIP() << "only root can run a program as another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "this machine has no user nobody";
  const std::vector<std::string> asNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                             "--clear-groups", "--"};
  Bench b;
  // The folders are left open to nobody whatever the umask.
  for (const fs::path& folder : {b.dir.path(), b.work}) {
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  }
  fs::permissions(b.config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
  std::vector<std::string> probe = asNobody;
  probe.insert(probe.end(), {JETDESK_CLI, "--help"});
  Program canRun(probe, b.Out("probe"));
  if (canRun.Finish() != 0) {
    GTEST_SKIP() << "user nobody cannot run " << JETDESK_CLI << " with setpriv: " << canRun.Said();
  }

  Program first(
      b.Cli({"serve", "--virtual-plotter", "--hold-existing", "--work-dir", b.work.string()}),
      b.Out("first"));
  ASSERT_TRUE(first.WaitFor(kServing)) << first.Said();
  std::vector<std::string> second = asNobody;
  for (const std::string& word :
       b.Cli({"serve", "--virtual-plotter", "--work-dir", b.link.string()}))
    second.push_back(word);
  Program other(second, b.Out("other"));
  EXPECT_EQ(other.Finish(), kRefusedStatus) << other.Said();
  EXPECT_EQ(other.Said(), Refused("work folder " + b.link.string(), first, 0));
}

}  // namespace
}  // namespace jetdesk
