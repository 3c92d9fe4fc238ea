// Whole-job preparation on a 1.8 m x 20 m marker: placing it, cutting it into bands and
// building every frame (rasterised, mapped onto the firing order and packed), as the
// print thread does but without the plotter's pauses.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "document/COrvixD4ServerDoc.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"

namespace jetdesk {
namespace {

// A document with the marker in the job slot, set up as a two-cartridge plotter so that
// every pass is mapped and packed.
struct Job {
  SystemClock clock;
  bench::QuietPrompt prompt;
  std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource();
  COrvixD4ServerDoc document{DocumentServices{clock, *glyphs, prompt},
                             std::filesystem::path(JETDESK_SAMPLE_CONFIG)};

  std::unique_ptr<JobFrames> frames;  // the marker's job, ready to build frames

  bool Prepare() {
    frames = document.PrepareFrames(bench::MarkerFilePath(), std::nullopt).frames;
    return frames != nullptr;
  }
};

void BM_BuildFrame(benchmark::State& state) {
  static Job job;
  static const bool prepared = job.Prepare();
  if (!prepared) return state.SkipWithError("the marker could not be prepared");
  const JobGeometry& g = job.frames->Geometry();
  int32_t cursor = 0;
  for (auto _ : state) {
    if (!job.frames->BuildFrame(cursor)) return state.SkipWithError("frame not built");
    cursor = (cursor + g.bandsPerFrame) % g.bandCount;
  }
  state.counters["bands"] = g.bandCount;
  state.counters["firingWords"] = g.firingWords;
}
BENCHMARK(BM_BuildFrame)->Unit(benchmark::kMicrosecond);

void BM_WholeJob(benchmark::State& state) {
  for (auto _ : state) {
    Job job;
    if (!job.Prepare()) return state.SkipWithError("the marker could not be prepared");
    const JobGeometry& g = job.frames->Geometry();
    for (int32_t cursor = 0; cursor < g.bandCount; cursor += g.bandsPerFrame) {
      if (!job.frames->BuildFrame(cursor)) return state.SkipWithError("frame not built");
    }
  }
}
BENCHMARK(BM_WholeJob)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace jetdesk
