// emulate: any program run with the virtual plotter as its USB device. The plotter is
// plugged into a umockdev testbed and the program runs with umockdev's preload, so its
// libwirebridge and libusb reach the plotter through usbdevfs as they would a real one.

#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "EmulatedUsbDevice.h"
#include "JobSetup.h"
#include "VirtualPlotterDevice.h"
#include "wirebridge.h"

extern char** environ;

namespace jetdesk::cli {
namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";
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

// Runs `command` with the umockdev preload in front and waits for it; returns its exit
// status, or a shell's for a signal or a program that could not be run.
int RunChild(const std::vector<std::string>& command) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  AddToList(environment, "LD_PRELOAD", kPreload, ':', false);
  // The preload comes before the sanitizer's runtime of an ASan program; tell it that
  // this is wanted, keeping whatever else the caller asked of it.
  AddToList(environment, "ASAN_OPTIONS", "verify_asan_link_order=0", ':', true);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = command;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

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

}  // namespace

int RunEmulate(CommandSetup& setup, const EmulateOptions& emulate) {
  // The paper is laid out for the job the program will print.
  if (!PrepareJob(setup, emulate.job, emulate.startCm)) return kExitBadInput;
  VirtualPlotterOptions plotterOptions;
  if (!VirtualPlotterOptionsFor(setup.document, emulate.faults, !emulate.paper.empty(),
                                plotterOptions)) {
    return kExitBadInput;
  }
  // The plotter answers at once; only its fault plan makes it pause, on the worker thread.
  VirtualPlotter plotter(setup.clock, plotterOptions);
  wirebridge::emulation::VirtualPlotterDevice model(plotter);
  wirebridge::emulation::EmulatedUsbDevice device(model);

  // Sets UMOCKDEV_DIR in our environment, which the program inherits.
  UMockdevTestbed* testbed = umockdev_testbed_new();
  device.Plug(testbed, WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID);
  // umockdev's worker thread serves the device while we wait.
  int status = RunChild(emulate.command);
  device.Unplug(testbed);
  g_object_unref(testbed);

  const PlotterCounters counters = plotter.Counters();
  std::fprintf(
      stderr, "jetdesk-cli: virtual plotter: jobs=%d closed=%d frames=%d protocolErrors=%d%s%s\n",
      counters.jobsStarted, counters.jobsClosed, counters.framesAccepted, counters.protocolErrors,
      counters.protocolErrors > 0 ? " last: " : "", counters.lastProtocolError.c_str());
  if (!emulate.paper.empty()) {
    std::string error;
    if (!plotter.WritePaperPng(emulate.paper, error)) {
      std::fprintf(stderr, "jetdesk-cli: %s: %s\n", emulate.paper.c_str(), error.c_str());
      if (status == 0) status = kExitFailed;
    }
  }
  return status;
}

}  // namespace jetdesk::cli
