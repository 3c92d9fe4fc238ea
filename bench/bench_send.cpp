// The whole send path on the virtual plotter, through the real print thread: every frame
// of the 1.8 m x 20 m marker built, compressed, sent and verified. The plotter's pauses
// run on a virtual clock, so the wall time is what the program itself spends, and the
// virtual time is what the job would take with the specified pauses.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "document/COrvixD4ServerDoc.h"
#include "link/ControllerLink.h"
#include "link/PrintThread.h"
#include "link/StatusTexts.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk {
namespace {

// Prints the marker once with `compress` and reports frames/s, MB/s, the compression ratio
// and the share of the job's time spent preparing frames.
void PrintMarker(benchmark::State& state, bool compress) {
  for (auto _ : state) {
    VirtualClock clock;
    bench::QuietPrompt prompt;
    auto glyphs = CreateSystemGlyphSource();
    COrvixD4ServerDoc doc(DocumentServices{clock, *glyphs, prompt},
                          std::filesystem::path(JETDESK_SAMPLE_CONFIG));
    doc.config.DATACOMPRESS = compress;
    doc.slots[kJobDrawing].path = bench::MarkerFilePath();
    if (!doc.PrepareDrawing(kJobDrawing) || !doc.PrepareRaster()) {
      return state.SkipWithError("the marker could not be prepared");
    }
    const JobGeometry& g = doc.slots[kJobDrawing].geometry;
    VirtualPlotterOptions options;
    options.settings = doc.config;  // the plotter is set up as the program is
    VirtualPlotter plotter(clock, options);
    StatusTexts texts;
    PrintRun run;
    ControllerLink link(plotter, clock, texts, run);
    PrintThreadEvents events;
    PrintThread thread(doc, link, plotter, clock, texts, prompt, events);
    link.WaitForDevice(0);
    link.HandOverJob();
    const auto start = std::chrono::steady_clock::now();
    if (!thread.RunPrintJob()) return state.SkipWithError("the job did not complete");
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double seconds = wall.count();
    const double jobSeconds = static_cast<double>(clock.NowMs()) / 1000.0 + seconds;
    state.SetIterationTime(seconds);
    state.counters["frames"] = thread.framesSent;
    state.counters["frames_per_s"] = thread.framesSent / seconds;
    state.counters["MB_per_s"] = static_cast<double>(thread.bytesSent) / 1e6 / seconds;
    state.counters["compression"] =
        2.0 * g.firingWords * thread.framesSent / static_cast<double>(thread.bytesSent);
    state.counters["job_s_with_pauses"] = jobSeconds;
    state.counters["preparing_share_pct"] = 100.0 * seconds / jobSeconds;
  }
}

void BM_SendJobCompressed(benchmark::State& state) {
  PrintMarker(state, true);
}
void BM_SendJobUncompressed(benchmark::State& state) {
  PrintMarker(state, false);
}
BENCHMARK(BM_SendJobCompressed)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_SendJobUncompressed)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace jetdesk
