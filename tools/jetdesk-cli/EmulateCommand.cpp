// emulate: any program run with the virtual plotter as its USB device. The plotter (or
// several, or none, and decoys when asked) is plugged into a umockdev testbed and the
// program runs with umockdev's preload, so its libwirebridge and libusb reach the plotter
// through usbdevfs as they would a real one. umockdev is loaded only here, when the command
// runs.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "JobSetup.h"
#include "Umockdev.h"
#include "VirtualPlotterTestbed.h"
#include "config/PlotterUsbIds.h"
#include "wirebridge.h"

extern char** environ;

namespace jetdesk::cli {
namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";
// --usb-ids that plugs no virtual plotter at all.
constexpr const char* kNoPlotter = "none";
// Exit status of a child that could not be started, as a shell reports it.
constexpr int kCannotRun = 127;
// Added to the signal number for a child ended by a signal, as a shell reports it.
constexpr int kSignalStatusBase = 128;

// Adds `value` to the `separator`-joined list in `name` of `environment`: at its end when
// `append`, else in front.
void AddToList(std::vector<std::string>& environment, const std::string& name,
               const std::string& value, char separator, bool append) {
  const std::string prefix = name + "=";
  for (std::string& entry : environment) {
    if (entry.rfind(prefix, 0) != 0) continue;
    const std::string existing = entry.substr(prefix.size());
    if (existing.empty()) {
      entry = prefix + value;
    } else {
      entry = prefix + (append ? existing + separator + value : value + separator + existing);
    }
    return;
  }
  environment.push_back(prefix + value);
}

bool UnderPreload() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, kPreload) != nullptr;
}

// This process's environment with umockdev's preload in front.
std::vector<std::string> PreloadEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  if (!UnderPreload()) AddToList(environment, "LD_PRELOAD", kPreload, ':', false);
  // The preload comes before the sanitizer's runtime of an ASan program; tell it that
  // this is wanted, keeping whatever else the caller asked of it.
  AddToList(environment, "ASAN_OPTIONS", "verify_asan_link_order=0", ':', true);
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts this program again, with the same arguments, under umockdev's preload: the
// testbed's device events are sent from here, and umockdev finds the device for them only
// in the view of the system its preload gives. Returns only when that fails.
void RunAgainUnderPreload() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  for (std::string arg; std::getline(file, arg, '\0');) args.push_back(arg);
  if (args.empty()) return;
  std::vector<std::string> environment = PreloadEnvironment();
  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(environment);
  std::fflush(nullptr);
  execve("/proc/self/exe", argv.data(), envp.data());
  std::fprintf(stderr, "jetdesk-cli: emulate: cannot start again under %s: %s\n", kPreload,
               std::strerror(errno));
}

// Runs `command` with the umockdev preload in front and waits for it; returns its exit
// status, or a shell's for a signal or a program that could not be run.
int RunChild(const std::vector<std::string>& command) {
  std::vector<std::string> environment = PreloadEnvironment();
  std::vector<char*> envp = Pointers(environment);
  std::vector<std::string> args = command;
  std::vector<char*> argv = Pointers(args);

  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::fprintf(stderr, "jetdesk-cli: cannot start %s: %s\n", argv[0], std::strerror(errno));
    return kCannotRun;
  }
  if (child == 0) {
    execvpe(argv[0], argv.data(), envp.data());
    std::fprintf(stderr, "jetdesk-cli: cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(kCannotRun);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return kCannotRun;
  }
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// Writes each job's paper where it was asked for and says on stderr how the job went.
class PaperWriter {
 public:
  explicit PaperWriter(const EmulateOptions& emulate) : emulate_(emulate) {}

  void JobEnded(jetdesk::FinishedJob& job) {
    const JobReport& r = job.report;
    std::string target;
    if (!emulate_.paperDirectory.empty()) {
      target = (std::filesystem::path(emulate_.paperDirectory) /
                ("job-" + std::to_string(r.number) + ".png"))
                   .string();
    } else if (!emulate_.paper.empty()) {
      target = emulate_.paper;
    }
    std::fprintf(stderr,
                 "jetdesk-cli: virtual plotter: job %d: frames=%d resends=%d closed=%s%s%s\n",
                 r.number, r.frames, r.resends, r.closed ? "yes" : "no",
                 target.empty() ? "" : " paper=", target.c_str());
    if (!r.note.empty()) {
      std::fprintf(stderr, "jetdesk-cli: virtual plotter: job %d: %s\n", r.number, r.note.c_str());
    }
    if (target.empty()) return;
    std::string error;
    if (!job.paper->WritePng(target, error)) {
      std::fprintf(stderr, "jetdesk-cli: %s: %s\n", target.c_str(), error.c_str());
      failed_ = true;
    }
    written_ = true;
  }

  // A paper was asked for and one could not be written, or none was printed at all.
  bool Failed() const {
    const bool paperWanted = !emulate_.paper.empty() || !emulate_.paperDirectory.empty();
    return failed_ || (paperWanted && !written_);
  }

 private:
  const EmulateOptions& emulate_;
  bool failed_ = false;   // a paper could not be written
  bool written_ = false;  // a job ended with a paper to write
};

// The ids of the plotters to plug, in order, from the --usb-ids given: the built-in pair
// when none was given, no plotter for "none". False, with the reason on stderr, for ids
// that cannot be read or "none" beside other ids.
bool PlotterIdsFor(const std::vector<std::string>& texts, std::vector<PlotterUsbIds>& ids) {
  ids.clear();
  if (texts.empty()) {
    ids.push_back({WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID});
    return true;
  }
  if (texts.size() == 1 && texts.front() == kNoPlotter) return true;
  for (const std::string& text : texts) {
    const std::optional<PlotterUsbIds> parsed = ParseUsbIds(text);
    if (!parsed) {
      std::fprintf(stderr,
                   "jetdesk-cli: emulate: --usb-ids %s: not VVVV:PPPP in hexadecimal, nor %s "
                   "on its own\n",
                   text.c_str(), kNoPlotter);
      return false;
    }
    ids.push_back(*parsed);
  }
  return true;
}

// The final lines: the first plotter's counters, then those of every other plotter and
// what was asked of every decoy.
void ReportDevices(wirebridge::emulation::VirtualPlotterTestbed& testbed) {
  for (size_t i = 0; i < testbed.PlotterCount(); ++i) {
    const PlotterCounters counters = testbed.Plotter(i).Counters();
    if (i == 0) {
      std::fprintf(stderr,
                   "jetdesk-cli: virtual plotter: jobs=%d closed=%d frames=%d "
                   "protocolErrors=%d%s%s\n",
                   counters.jobsStarted, counters.jobsClosed, counters.framesAccepted,
                   counters.protocolErrors, counters.protocolErrors > 0 ? " last: " : "",
                   counters.lastProtocolError.c_str());
    } else {
      std::fprintf(stderr, "jetdesk-cli: virtual plotter %zu (%s): jobs=%d closed=%d frames=%d\n",
                   i + 1, UsbIdsText(testbed.PlotterIds(i)).c_str(), counters.jobsStarted,
                   counters.jobsClosed, counters.framesAccepted);
    }
  }
  for (const auto& decoy : testbed.Decoys()) {
    const wirebridge::emulation::UsbTraffic traffic = decoy->Traffic();
    std::fprintf(stderr, "jetdesk-cli: decoy %s (%s): ioctls=%d control=%d written=%lld\n",
                 UsbIdsText({decoy->Vendor(), decoy->Product()}).c_str(), decoy->Description(),
                 traffic.ioctls, traffic.controlRequests,
                 static_cast<long long>(traffic.bytesWritten));
  }
}

}  // namespace

int RunEmulate(CommandSetup& setup, const EmulateOptions& emulate) {
  wirebridge::emulation::TestbedDevices devices;
  devices.decoys = emulate.decoys;
  if (!PlotterIdsFor(emulate.usbIds, devices.plotters)) return kExitBadInput;
  std::string error;
  if (wirebridge::emulation::LoadUmockdev(error) == nullptr) {
    std::fprintf(stderr, "jetdesk-cli: emulate: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!UnderPreload()) {
    RunAgainUnderPreload();
    return kExitFailed;
  }
  VirtualPlotterOptions plotterOptions;
  const bool keepPaper = !emulate.paper.empty() || !emulate.paperDirectory.empty();
  if (!VirtualPlotterOptionsFor(setup.options, emulate.faults, keepPaper, plotterOptions)) {
    return kExitBadInput;
  }
  if (!emulate.paperDirectory.empty()) {
    std::error_code failed;
    std::filesystem::create_directories(emulate.paperDirectory, failed);
    if (failed) {
      std::fprintf(stderr, "jetdesk-cli: cannot create %s: %s\n", emulate.paperDirectory.c_str(),
                   failed.message().c_str());
      return kExitBadInput;
    }
  }
  PaperWriter papers(emulate);
  wirebridge::emulation::VirtualPlotterTestbed testbed(
      setup.clock, plotterOptions, [&papers](jetdesk::FinishedJob& job) { papers.JobEnded(job); });
  if (!testbed.Start(devices, error)) {
    std::fprintf(stderr, "jetdesk-cli: emulate: %s\n", error.c_str());
    return kExitFailed;
  }
  // The testbed's threads serve the devices while we wait.
  int status = RunChild(emulate.command);
  testbed.Finish();

  ReportDevices(testbed);
  if (papers.Failed()) {
    if (testbed.PlotterCount() == 0 || testbed.Plotter().Counters().jobsStarted == 0) {
      std::fprintf(stderr, "jetdesk-cli: no job was printed\n");
    }
    if (status == 0) status = kExitFailed;
  }
  return status;
}

}  // namespace jetdesk::cli
