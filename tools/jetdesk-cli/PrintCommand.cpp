// print: one whole job through the print thread, on the plotter or the virtual plotter.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Commands.h"
#include "JobSetup.h"
#include "link/ControllerLink.h"
#include "link/PrintThread.h"
#include "raster/JobGeometry.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk::cli {
namespace {

constexpr double kBytesPerMegabyte = 1e6;
// Width of the progress bar on a terminal, characters.
constexpr int kBarWidth = 40;

// Shows the job's progress as a bar when stderr is a terminal, and remembers how the job
// ended.
class ConsoleEvents final : public PrintThreadEvents {
 public:
  void ProgressChanged(int32_t percent) override {
    if (!isatty(STDERR_FILENO)) return;
    const int filled = percent * kBarWidth / 100;
    std::fprintf(stderr, "\r[%-*.*s] %3d%%", kBarWidth, filled,
                 "########################################", percent);
  }
  void JobEnded(const JobEnd& end) override {
    printed = end.complete;
    abandoned = end.abandoned;
  }

  bool printed = false;    // the job ended with every band accepted
  bool abandoned = false;  // the job ended without the end-of-job exchange
};

// Why a job did not complete, for stderr.
std::string IncompleteReason(const JobGeometry& geometry, const PrintRun& run,
                             const ConsoleEvents& events) {
  if (events.abandoned) {
    return "the job was abandoned (link to the plotter lost, or a frame could not be built)";
  }
  const int32_t cursor = run.bandCursor;
  if (cursor < geometry.bandCount) {
    return "the plotter ended the job before its last band (at band " + std::to_string(cursor) +
           " of " + std::to_string(geometry.bandCount) + ")";
  }
  return "the plotter did not confirm the end of the job";
}

}  // namespace

int RunPrint(CommandSetup& setup, const PrintOptions& print) {
  const auto start = std::chrono::steady_clock::now();
  const std::unique_ptr<ExclusiveUse> use =
      TakeExclusiveUse(setup.options, {}, print.virtualPlotter);
  if (!use) return kExitBadInput;
  const std::optional<FrameServices> frameServices = FrameServicesFor(setup);
  if (!frameServices) return kExitBadInput;
  std::unique_ptr<PreparedJob> job = PrepareJob(setup, print.file, print.startCm);
  if (!job) return kExitBadInput;
  // The thread owns the job once it has it: what is reported afterwards keeps a copy.
  const JobGeometry g = job->geometry;
  if (NothingToPrint(g)) {
    std::fprintf(stderr, "jetdesk-cli: %s: the drawing is empty: nothing to print\n",
                 print.file.c_str());
  }

  VirtualPlotterOptions plotterOptions;
  if (print.virtualPlotter && !VirtualPlotterOptionsFor(setup.options, print.faults,
                                                        !print.paper.empty(), plotterOptions)) {
    return kExitBadInput;
  }
  PlotterConnection plotter =
      ConnectPlotter(setup.clock, print.virtualPlotter, plotterOptions, setup.options.configPath);
  UsbTransport& usb = *plotter.usb;
  Clock& clock = setup.clock;

  PrintRun run;
  ControllerLink link(usb, clock, run);
  if (!link.ProbeDevice()) {
    std::fprintf(stderr, "jetdesk-cli: no plotter found (try --virtual-plotter)\n");
    return kExitFailed;
  }
  ConsoleEvents events;
  PrintThread thread(*frameServices, link, usb, clock, setup.prompt, events);
  thread.Submit(std::move(job));
  const bool completed = thread.RunPrintJob() && events.printed;
  if (isatty(STDERR_FILENO)) std::fprintf(stderr, "\n");

  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double frameBytes = 2.0 * g.firingWords;
  // Counted on this side of the link, so that any plotter, virtual or behind USB, gives it.
  const int32_t framesAccepted = thread.framesSent - thread.resends;
  std::printf("%s frames=%d bytesSent=%.1fMB compression=%.2f resends=%d time=%.1fs %s\n",
              print.file.c_str(), framesAccepted,
              static_cast<double>(thread.bytesSent) / kBytesPerMegabyte,
              thread.framesSent > 0 && thread.bytesSent > 0
                  ? frameBytes * thread.framesSent / static_cast<double>(thread.bytesSent)
                  : 1.0,
              thread.resends, elapsed.count(), completed ? "completed" : "NOT COMPLETED");
  if (!completed) {
    std::fprintf(stderr, "jetdesk-cli: %s: not completed: %s\n", print.file.c_str(),
                 IncompleteReason(g, run, events).c_str());
  }
  if (plotter.virtualPlotter && !print.paper.empty()) {
    std::string error;
    if (!plotter.virtualPlotter->WritePaperPng(print.paper, error)) {
      std::fprintf(stderr, "jetdesk-cli: %s: %s\n", print.paper.c_str(), error.c_str());
      return kExitFailed;
    }
  }
  return completed ? kExitOk : kExitFailed;
}

}  // namespace jetdesk::cli
