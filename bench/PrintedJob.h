#pragma once
// Prints a prepared job as the program does, for the benchmarks that time whole jobs:
// through the real link and print thread, to a virtual plotter set up with the job's
// configuration.

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "BenchSupport.h"
#include "document/COrvixD4ServerDoc.h"
#include "link/ControllerLink.h"
#include "link/PrintThread.h"
#include "platform/Clock.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk::bench {

// What one printed job took.
struct PrintedJob {
  bool completed = false;  // the plotter accepted the whole job
  double wallS = 0;        // the job on the print thread, seconds of real time
  uint64_t clockMs = 0;    // the same on `clock`, ms (the pauses, on a virtual clock)
  int32_t framesSent = 0;  // frames sent, the leader's and resends included
  uint64_t bytesSent = 0;  // raster bytes sent, resends included
};

// Prints `prepared` with the frame services of `doc`; `keepPaper` as VirtualPlotterOptions
// has it.
inline PrintedJob PrintPreparedJob(std::unique_ptr<PreparedJob> prepared,
                                   const COrvixD4ServerDoc& doc, Clock& clock, bool keepPaper) {
  QuietPrompt prompt;
  VirtualPlotterOptions options;
  options.settings = prepared->config;  // the plotter is set up as the program is
  options.keepPaper = keepPaper;
  VirtualPlotter plotter(clock, options);
  PrintRun run;
  ControllerLink link(plotter, clock, run);
  PrintThreadEvents events;
  PrintThread thread(doc.Frames(), link, plotter, clock, prompt, events);
  link.WaitForDevice(0);
  thread.Submit(std::move(prepared));
  PrintedJob job;
  const uint64_t clockStart = clock.NowMs();
  const auto start = std::chrono::steady_clock::now();
  job.completed = thread.RunPrintJob();
  job.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  job.clockMs = clock.NowMs() - clockStart;
  job.framesSent = thread.framesSent;
  job.bytesSent = thread.bytesSent;
  return job;
}

}  // namespace jetdesk::bench
