// info and dump: what a plot file holds, as the reader leaves it.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "Commands.h"
#include "JobSetup.h"
#include "config/DxfSettings.h"
#include "config/PrintConfig.h"
#include "document/JobCostEstimate.h"
#include "document/JobPreparation.h"
#include "plotfile/HpglReader.h"

namespace jetdesk::cli {
namespace {

constexpr double kBytesPerMegabyte = 1e6;

// Everything a command needs to read plot files the way a job would.
struct PlotReading {
  // Its document measures a file the way the queue does for its size column.
  CommandSetup& setup;
  const PrintConfig& config = setup.document.config;
  PlotReaderContext context{setup.clock, *setup.glyphs, setup.prompt, {}};

  explicit PlotReading(CommandSetup& commandSetup) : setup(commandSetup) {
    context.dxf = DxfOptionsOf(config);
  }

  // A drawing set up with the configuration's scale corrections and label height.
  PlotDrawing NewDrawing() const {
    PlotDrawing drawing;
    drawing.scaleX = config.xScaleRatio;
    drawing.scaleY = config.yScaleRatio;
    drawing.labelHeight = config.PLTFONTSIZE;
    drawing.flipY = true;
    return drawing;
  }

  bool Load(PlotDrawing& drawing, const std::string& file) {
    if (LoadPlotFile(drawing, file, context)) return true;
    std::fprintf(stderr, "jetdesk-cli: %s: %s\n", file.c_str(), context.lastError.c_str());
    return false;
  }

  // The size the queue's size column gives `file`, `loaded` from it by Load: width across
  // the roll and length along the paper, in metres, without the scale corrections. False,
  // reported, when it cannot be measured.
  bool MeasureAsQueued(PlotDrawing loaded, const std::string& file, double& widthM,
                       double& lengthM) {
    const COrvixD4ServerDoc& document = setup.document;
    setup.prompt.muted = true;
    const DrawingPreparation measured =
        MeasureLoaded(std::move(loaded), file, config, document.services, document.limits);
    setup.prompt.muted = false;
    if (!measured.placed) {
      std::fprintf(stderr, "jetdesk-cli: %s: %s\n", file.c_str(), measured.error.c_str());
      return false;
    }
    widthM = static_cast<double>(measured.placed->geometry.widthM / config.xScaleRatio);
    lengthM = static_cast<double>(measured.placed->geometry.lengthM / config.yScaleRatio);
    return true;
  }
};

// The line of --cost: paper, bands, dots per cartridge and the time estimate of `file`.
// False, reported, when the job cannot be estimated.
bool PrintCostLine(CommandSetup& setup, const std::string& file, float startCm,
                   const std::optional<JobPace>& pace) {
  JobCost cost;
  std::string error;
  if (!EstimateJobCost({file, startCm, setup.document.config, pace}, *setup.glyphs, cost, error)) {
    std::fprintf(stderr, "jetdesk-cli: %s: cannot be estimated: %s\n", file.c_str(), error.c_str());
    return false;
  }
  const DotCounts& d = cost.dots;
  std::printf("cost %s paper=%.2f bands=%d dots=%lld,%lld,%lld,%lld time=%.1f (%s)\n", file.c_str(),
              cost.paperM, cost.bands, static_cast<long long>(d[0]), static_cast<long long>(d[1]),
              static_cast<long long>(d[2]), static_cast<long long>(d[3]), cost.seconds,
              cost.measured ? "measured" : "paced");
  return true;
}

// The format line of `info`: the reader that read `file` and, for a DXF, the pattern
// convention with its style name, unit, pieces and the entities not drawn.
void PrintFormatLine(const std::string& file, const PlotReaderContext& context) {
  if (!context.dxfFacts) {
    std::printf("format %s HP-GL\n", file.c_str());
    return;
  }
  const DxfSummary& dxf = *context.dxfFacts;
  constexpr const char* kConventions[] = {"DXF", "DXF-AAMA", "DXF-ASTM"};
  std::string skipped;
  for (const auto& [type, count] : dxf.skipped) {
    skipped += (skipped.empty() ? "" : ",") + type + ":" + std::to_string(count);
  }
  std::printf("format %s %s style=\"%s\" unit=%s pieces=%d skipped=%s\n", file.c_str(),
              kConventions[static_cast<int>(dxf.convention)], dxf.styleName.c_str(),
              dxf.unitName.c_str(), dxf.pieces, skipped.empty() ? "none" : skipped.c_str());
}

}  // namespace

int RunInfo(CommandSetup& setup, const InfoOptions& info) {
  const std::vector<std::string>& files = info.files;
  PlotReading reading(setup);
  std::optional<JobPace> pace;
  if (info.cost) pace = OpenJournalToRead(setup.options).MeasuredPace(kPaceJobs);
  int status = kExitOk;
  for (const std::string& file : files) {
    PlotDrawing drawing = reading.NewDrawing();
    const auto start = std::chrono::steady_clock::now();
    if (!reading.Load(drawing, file)) {
      status = kExitBadInput;
      continue;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // What the reader left, before the drawing moves on to be placed.
    const size_t segments = drawing.segments.size();
    const Extents box = drawing.extents;
    double widthM = 0;
    double lengthM = 0;
    if (!reading.MeasureAsQueued(std::move(drawing), file, widthM, lengthM)) {
      status = kExitBadInput;
      continue;
    }
    std::error_code ignored;
    const double bytes = static_cast<double>(std::filesystem::file_size(file, ignored));
    const double seconds = elapsed.count();
    std::printf(
        "%s segments=%zu extents=%.9g,%.9g,%.9g,%.9g width=%.4fm length=%.4fm "
        "load=%.1fms speed=%.1fMB/s\n",
        file.c_str(), segments, double{box.minX}, double{box.minY}, double{box.maxX},
        double{box.maxY}, widthM, lengthM, seconds * 1000.0,
        seconds > 0 ? bytes / kBytesPerMegabyte / seconds : 0.0);
    PrintFormatLine(file, reading.context);
    if (info.cost && !PrintCostLine(setup, file, info.startCm, pace)) status = kExitBadInput;
  }
  return status;
}

int RunDump(CommandSetup& setup, const std::string& file) {
  PlotReading reading(setup);
  PlotDrawing drawing = reading.NewDrawing();
  if (!reading.Load(drawing, file)) return kExitBadInput;
  const Extents& box = drawing.extents;
  std::printf("extents %.9g %.9g %.9g %.9g\n", double{box.minX}, double{box.minY}, double{box.maxX},
              double{box.maxY});
  std::printf("segments %zu\n", drawing.segments.size());
  for (const PlotSegment& s : drawing.segments) {
    std::printf("%.9g %.9g %.9g %.9g\n", double{s.x1}, double{s.y1}, double{s.x2}, double{s.y2});
  }
  return std::ferror(stdout) ? kExitFailed : kExitOk;
}

}  // namespace jetdesk::cli
