// The whole send path on the virtual plotter, through the real print thread: every frame
// of the 1.8 m x 20 m marker built, compressed, sent and verified. The plotter's pauses
// run on a virtual clock, so the wall time is what the program itself spends, and the
// virtual time is what the job would take with the specified pauses.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "PrintedJob.h"
#include "document/COrvixD4ServerDoc.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"

namespace jetdesk {
namespace {

// Prints the marker once with `compress` and reports frames/s, the print thread's time per
// frame, MB/s, the compression ratio and the share of the job's time spent preparing frames.
void PrintMarker(benchmark::State& state, bool compress) {
  for (auto _ : state) {
    VirtualClock clock;
    bench::QuietPrompt prompt;
    auto glyphs = CreateSystemGlyphSource();
    COrvixD4ServerDoc doc(DocumentServices{clock, *glyphs, prompt},
                          std::filesystem::path(JETDESK_SAMPLE_CONFIG));
    doc.config.DATACOMPRESS = compress;
    JobPreparation prepared = doc.PrepareJob(bench::MarkerFilePath(), std::nullopt);
    if (!prepared.job) return state.SkipWithError("the marker could not be prepared");
    const JobGeometry g = prepared.job->geometry;
    const bench::PrintedJob job =
        bench::PrintPreparedJob(std::move(prepared.job), doc, clock, true);
    if (!job.completed) return state.SkipWithError("the job did not complete");
    const double seconds = job.wallS;
    const double jobSeconds = static_cast<double>(clock.NowMs()) / 1000.0 + seconds;
    state.SetIterationTime(seconds);
    state.counters["frames"] = job.framesSent;
    state.counters["frames_per_s"] = job.framesSent / seconds;
    state.counters["ms_per_frame"] = 1000.0 * seconds / job.framesSent;
    state.counters["MB_per_s"] = static_cast<double>(job.bytesSent) / 1e6 / seconds;
    state.counters["compression"] =
        2.0 * g.firingWords * job.framesSent / static_cast<double>(job.bytesSent);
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
