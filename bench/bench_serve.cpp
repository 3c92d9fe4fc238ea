// The print service over a work directory of a hundred plot files, on the virtual plotter
// with every pause on a virtual clock: jobs per minute of the program's own work, and the
// memory the process holds once the hundred jobs have printed and been retired. And the
// time from the 1.8 m x 20 m marker landing in the work folder to its first frame on the
// wire.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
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

// The print service on `work`, printing every file that comes, on a virtual plotter set up
// as the program is, every pause on a virtual clock; printed files are deleted when
// `deletePrinted`.
struct Service {
  Service(const std::filesystem::path& work, bool deletePrinted) {
    doc.config.WORKPATH = work.string();
    doc.config.PRINTAUTO = true;
    doc.config.DELETEFILE = deletePrinted ? 1 : 0;
    // Made once the folder is set, as the program makes it from a loaded configuration.
    service = std::make_unique<QueueService>(doc, plotter, clock, prompt);
  }

  VirtualClock clock;
  bench::QuietPrompt prompt;
  std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource();
  COrvixD4ServerDoc doc{DocumentServices{clock, *glyphs, prompt},
                        std::filesystem::path(JETDESK_SAMPLE_CONFIG)};
  VirtualPlotter plotter{clock, PlotterOptions(doc.config)};
  std::unique_ptr<QueueService> service;

 private:
  static VirtualPlotterOptions PlotterOptions(const PrintConfig& config) {
    VirtualPlotterOptions options;
    options.settings = config;
    options.keepPaper = false;
    return options;
  }
};

void ServeHundredFiles(benchmark::State& state) {
  for (auto _ : state) {
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("jetdesk-bench-serve-" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    for (int i = 0; i < kFiles; ++i) {
      std::filesystem::copy_file(JETDESK_SAMPLE_MARKER, work / ("m" + std::to_string(i) + ".plt"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    Service served(work, true);
    QueueService& service = *served.service;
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
// time (wall) until the first raster packet of the job reaches the plotter. The specified
// pauses (the folder scan, the file settling, the job start) come on top; they run on the
// virtual clock, which this loop moves on to the next timer whenever nothing is due, so
// its reading says nothing here.
void FirstFrameOfMarker(benchmark::State& state) {
  const std::string& marker = bench::MarkerFilePath();
  for (auto _ : state) {
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("jetdesk-bench-first-frame-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    Service served(work, false);
    QueueService& service = *served.service;
    const VirtualPlotter& plotter = served.plotter;
    service.SetUp({});

    const auto start = std::chrono::steady_clock::now();
    std::filesystem::copy_file(marker, work / "marker.plt");
    bool sent = false;
    while (!sent && std::chrono::steady_clock::now() - start < kFirstFrameGiveUp) {
      service.RunDueTimers();
      sent = plotter.Counters().rasterPackets > 0;
      if (!sent) std::this_thread::yield();
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    service.TearDown();
    std::filesystem::remove_all(work);
    if (!sent) return state.SkipWithError("no frame reached the plotter");
    state.SetIterationTime(wall.count());
    state.counters["wall_ms"] = wall.count() * 1000.0;
  }
}
BENCHMARK(FirstFrameOfMarker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace jetdesk
