// HP-GL reader throughput on a 1.8 m x 20 m marker (about 50 MB), the size of a full
// roll from a garment CAD program. Reports bytes per second of plot file read.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "MarkerGenerator.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"
#include "plotfile/HpglReader.h"

namespace jetdesk {
namespace {

// The marker every run reads: a full roll, fixed seed.
constexpr MarkerOptions kMarker{1.8, 20.0, 1};
// Label height of a default configuration, plot units.
constexpr int32_t kDefaultLabelHeight = 144;

// Counts what the reader would show the user (font trouble); nobody answers.
class CountingPrompt final : public UserPrompt {
 public:
  void ShowMessage(std::string_view) override { ++messages; }
  bool AskYesNo(std::string_view) override {
    ++questions;
    return false;
  }
  int messages = 0;   // messages shown
  int questions = 0;  // questions asked
};

const std::string& MarkerBytes() {
  static const std::string bytes = [] {
    std::string out;
    if (!WriteMarker(kMarker, out)) std::abort();
    return out;
  }();
  return bytes;
}

// The marker as a file in the temporary folder, removed when the process ends.
class MarkerFile {
 public:
  MarkerFile()
      : path_(std::filesystem::temp_directory_path() /
              ("jetdesk-bench-marker-" + std::to_string(getpid()) + ".plt")) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    const std::string& bytes = MarkerBytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) std::abort();
  }
  ~MarkerFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  MarkerFile(const MarkerFile&) = delete;
  MarkerFile& operator=(const MarkerFile&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;  // where the marker was written
};

const MarkerFile& MarkerOnDisk() {
  static const MarkerFile file;
  return file;
}

// Runs `read` (which fills a fresh drawing) once per iteration and reports the throughput.
template <typename Read>
void RunReader(benchmark::State& state, Read read) {
  SystemClock clock;
  auto glyphs = CreateSystemGlyphSource();
  CountingPrompt prompt;
  PlotReaderContext context{clock, *glyphs, prompt, {}};
  size_t segments = 0;
  for (auto _ : state) {
    PlotDrawing drawing;
    drawing.labelHeight = kDefaultLabelHeight;
    if (!read(drawing, context)) {
      state.SkipWithError(context.lastError.c_str());
      break;
    }
    segments = drawing.segments.size();
    benchmark::DoNotOptimize(drawing.segments.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(MarkerBytes().size()));
  state.counters["MB"] = static_cast<double>(MarkerBytes().size()) / 1e6;
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["messages"] = prompt.messages + prompt.questions;
}

void BM_ParsePlotData(benchmark::State& state) {
  const std::string& bytes = MarkerBytes();
  RunReader(state, [&](PlotDrawing& drawing, PlotReaderContext& context) {
    return ParsePlotData(drawing, bytes, context);
  });
}
BENCHMARK(BM_ParsePlotData)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_LoadPlotFile(benchmark::State& state) {
  const std::string path = MarkerOnDisk().path();
  RunReader(state, [&](PlotDrawing& drawing, PlotReaderContext& context) {
    return LoadPlotFile(drawing, path, context);
  });
}
BENCHMARK(BM_LoadPlotFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace jetdesk
