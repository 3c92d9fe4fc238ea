// The print service over a work directory of a hundred plot files, on the virtual plotter
// with every pause on a virtual clock: jobs per minute of the program's own work, and the
// memory the process holds once the hundred jobs have printed and been retired. And the
// time from the 1.8 m x 20 m marker landing in the work folder to its first frame on the
// wire.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "document/COrvixD4ServerDoc.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/ProcessStats.h"
#include "queue/QueueService.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk {
namespace {

constexpr int kFiles = 100;
constexpr double kBytesPerMegabyte = 1e6;
// A first frame that takes longer than this is reported as missing.
constexpr std::chrono::seconds kFirstFrameGiveUp{60};

void ServeHundredFiles(benchmark::State& state) {
  for (auto _ : state) {
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("jetdesk-bench-serve-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    for (int i = 0; i < kFiles; ++i) {
      std::filesystem::copy_file(JETDESK_SAMPLE_MARKER, work / ("m" + std::to_string(i) + ".plt"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    VirtualClock clock;
    bench::QuietPrompt prompt;
    auto glyphs = CreateSystemGlyphSource();
    COrvixD4ServerDoc doc(DocumentServices{clock, *glyphs, prompt},
                          std::filesystem::path(JETDESK_SAMPLE_CONFIG));
    doc.config.WORKPATH = work.string();
    doc.config.PRINTAUTO = true;
    doc.config.DELETEFILE = 1;
    VirtualPlotterOptions options;
    options.settings = doc.config;  // the plotter is set up as the program is
    options.keepPaper = false;
    VirtualPlotter plotter(clock, options);
    QueueService service(doc, plotter, clock, prompt);
    int jobs = 0;
    double peakAfterTen = 0;
    service.queue.onJobEnded = [&](const std::string&, bool) {
      if (++jobs == 10) peakAfterTen = static_cast<double>(PeakResidentBytes());
    };

    const auto start = std::chrono::steady_clock::now();
    service.SetUp({});
    while (!service.queue.Rows().empty()) {
      service.RunDueTimers();
      std::this_thread::yield();
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    service.TearDown();
    std::filesystem::remove_all(work);
    state.SetIterationTime(wall.count());
    state.counters["jobs"] = jobs;
    state.counters["jobs_per_min"] = jobs / wall.count() * 60.0;
    state.counters["peak_MB_after_10_jobs"] = peakAfterTen / kBytesPerMegabyte;
    state.counters["peak_MB_after_100_jobs"] =
        static_cast<double>(PeakResidentBytes()) / kBytesPerMegabyte;
  }
}
BENCHMARK(ServeHundredFiles)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The marker copied into an empty work folder that the service watches: the program's own
// time (wall) until the first raster packet of the job reaches the plotter, and the time
// the specified pauses (the folder scan, the file settling, the job start) add on the
// virtual clock.
void FirstFrameOfMarker(benchmark::State& state) {
  const std::string& marker = bench::MarkerFilePath();
  for (auto _ : state) {
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("jetdesk-bench-first-frame-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    VirtualClock clock;
    bench::QuietPrompt prompt;
    auto glyphs = CreateSystemGlyphSource();
    COrvixD4ServerDoc doc(DocumentServices{clock, *glyphs, prompt},
                          std::filesystem::path(JETDESK_SAMPLE_CONFIG));
    doc.config.WORKPATH = work.string();
    doc.config.PRINTAUTO = true;
    VirtualPlotterOptions options;
    options.settings = doc.config;
    options.keepPaper = false;
    VirtualPlotter plotter(clock, options);
    QueueService service(doc, plotter, clock, prompt);
    service.SetUp({});

    const auto start = std::chrono::steady_clock::now();
    const uint64_t clockStart = clock.NowMs();
    std::filesystem::copy_file(marker, work / "marker.plt");
    bool sent = false;
    while (!sent && std::chrono::steady_clock::now() - start < kFirstFrameGiveUp) {
      service.RunDueTimers();
      sent = plotter.Counters().rasterPackets > 0;
      if (!sent) std::this_thread::yield();
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const uint64_t pausesMs = clock.NowMs() - clockStart;
    service.TearDown();
    std::filesystem::remove_all(work);
    if (!sent) return state.SkipWithError("no frame reached the plotter");
    state.SetIterationTime(wall.count());
    state.counters["wall_ms"] = wall.count() * 1000.0;
    state.counters["virtual_pauses_ms"] = static_cast<double>(pausesMs);
  }
}
BENCHMARK(FirstFrameOfMarker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace jetdesk
