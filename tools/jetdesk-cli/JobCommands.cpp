// render and frames: a plot file taken through the whole job pipeline (placement,
// bands, rasterising, cartridge mapping, packing) exactly as it would be printed.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <memory>

#include "Commands.h"
#include "JobSetup.h"
#include "document/COrvixD4ServerDoc.h"
#include "platform/PngWriter.h"
#include "platform/ProcessStats.h"
#include "raster/JobGeometry.h"

namespace jetdesk::cli {
namespace {

// Decimal megabytes: 1e6 bytes, not 2^20.
constexpr double kBytesPerMegabyte = 1e6;

// The job of `file` ready to build its frames. Neither render nor frames reports ink, so
// the passes' dots are not counted.
std::unique_ptr<JobFrames> PrepareWithoutInk(CommandSetup& setup, const std::string& file,
                                             float startCm) {
  // PrepareFrames applies any --leader-time first and has already reported a failure on stderr.
  std::unique_ptr<JobFrames> frames = PrepareFrames(setup, file, startCm);
  if (frames) frames->Raster().countDots = false;
  return frames;
}

// Prints one line of the geometry fields plus the plan's cartridge mode. Both commands print it
// last, including when the drawing is empty.
void PrintGeometry(const JobFrames& job) {
  const JobGeometry& g = job.Geometry();
  std::printf(
      "bandHeight=%d bandCount=%d widthSteps=%d lengthSteps=%d bytesPerRow=%d "
      "columns=%d firingWords=%d bandsPerFrame=%d cartridgeMode=%d\n",
      g.bandHeight, g.bandCount, g.widthSteps, g.lengthSteps, g.bytesPerRow, g.columns,
      g.firingWords, g.bandsPerFrame, job.Plan().cartridgeMode);
}

// Elapsed time is measured from `start`, so preparation is included. With no frames, perFrame is
// printed as 0 instead of dividing by zero. For example, 250 ms over 10 frames gives
// perFrame=25.000ms.
void PrintCost(std::chrono::steady_clock::time_point start, int32_t frames) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  const double ms = elapsed.count() * 1000.0;
  std::printf("frames=%d time=%.1fms perFrame=%.3fms peakMemory=%.1fMB\n", frames, ms,
              frames > 0 ? ms / frames : 0.0,
              static_cast<double>(PeakResidentBytes()) / kBytesPerMegabyte);
}

}  // namespace

int RunRender(CommandSetup& setup, const RenderOptions& render) {
  const auto start = std::chrono::steady_clock::now();
  const std::unique_ptr<JobFrames> prepared = PrepareWithoutInk(setup, render.file, render.startCm);
  if (!prepared) return kExitBadInput;
  JobFrames& job = *prepared;
  const JobGeometry& g = job.Geometry();
  // An empty drawing counts as success: the geometry is printed and no PNG is opened.
  if (NothingToPrint(g)) {
    std::printf("%s: the drawing is empty: nothing to print, no picture written\n",
                render.file.c_str());
    PrintGeometry(job);
    return kExitOk;
  }
  const int32_t passRows = job.Raster().rowCount;
  // The leader frame holds as many passes as any other frame.
  const int64_t bands = g.bandCount + (render.leader ? g.bandsPerFrame : 0);
  PngWriter png;
  if (!render.noOutput) {
    // The picture is one pass of `passRows` rows per band: 38 passes of 64 rows give 2432 rows.
    const int64_t height = bands * passRows;
    // One pixel per bit, so a 512-byte row becomes 4096 pixels wide.
    const int64_t width = int64_t{g.bytesPerRow} * 8;
    // A height above UINT32_MAX is refused before the cast could wrap. "image too large" is
    // printed whenever the writer reports no error text.
    if (height > UINT32_MAX ||
        !png.Open(render.output, static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
      std::fprintf(stderr, "jetdesk-cli: %s: %s\n", render.output.c_str(),
                   png.Error().empty() ? "image too large" : png.Error().c_str());
      return kExitFailed;
    }
    // Every pass's rows go to the picture in the order they are built.
    job.onPassRasterised = [&png, passRows](int32_t, const RasterEngine& engine) {
      for (int32_t row = 0; row < passRows; ++row) {
        png.WriteRow(engine.rows.data() + static_cast<size_t>(row) * engine.RowBytes());
      }
    };
  }
  int32_t frames = 0;
  // Only counts frames; returning true lets every frame be built.
  const bool built = job.BuildEveryFrame(render.leader, [&frames](int32_t) {
    ++frames;
    return true;
  });
  if (!built) {
    std::fprintf(stderr, "jetdesk-cli: %s: a frame could not be built\n", render.file.c_str());
    return kExitFailed;
  }
  // Closing finishes the PNG file, so a failure there is reported even though every row was
  // written.
  if (!render.noOutput && !png.Close()) {
    std::fprintf(stderr, "jetdesk-cli: %s: %s\n", render.output.c_str(), png.Error().c_str());
    return kExitFailed;
  }
  PrintGeometry(job);
  PrintCost(start, frames);
  return kExitOk;
}

int RunFrames(CommandSetup& setup, const FramesOptions& frames) {
  const auto start = std::chrono::steady_clock::now();
  const std::unique_ptr<JobFrames> prepared = PrepareWithoutInk(setup, frames.file, frames.startCm);
  if (!prepared) return kExitBadInput;
  JobFrames& job = *prepared;
  std::error_code error;
  // The error_code form reports a failure instead of throwing. A folder that already exists is not
  // an error.
  std::filesystem::create_directories(frames.outputDir, error);
  if (error) {
    std::fprintf(stderr, "jetdesk-cli: cannot create %s: %s\n", frames.outputDir.c_str(),
                 error.message().c_str());
    return kExitBadInput;
  }
  if (NothingToPrint(job.Geometry())) {
    std::printf("%s: the drawing is empty: nothing to print, no frames written\n",
                frames.file.c_str());
    PrintGeometry(job);
    return kExitOk;
  }
  // `words` refers to the job's frame buffer, which the callback reads after each frame is built.
  // `bytes` is sized once, at two bytes per word.
  const std::vector<uint16_t>& words = job.Raster().frame;
  std::vector<uint8_t> bytes(words.size() * 2);
  int32_t written = 0;
  // Frames always include the leader, unlike render, where --leader decides.
  const bool built = job.BuildEveryFrame(true, [&](int32_t number) {
    // Little-endian words, whatever the machine.
    for (size_t i = 0; i < words.size(); ++i) {
      // Example: 0x1234 is written as 0x34 and then 0x12.
      bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    char name[16];
    // Frame 7 is named "00007"; numbers above 99999 simply take more digits, which the 16-byte
    // buffer holds for any int32.
    std::snprintf(name, sizeof name, "%05d", number);
    const std::filesystem::path path = frames.outputDir / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // flush reports a failed write as well as a failed flush. Returning false stops
    // BuildEveryFrame, and the message printed here is the only one the user sees, because the
    // caller exits on `!built` silently.
    if (!out.flush()) {
      std::fprintf(stderr, "jetdesk-cli: cannot write %s\n", path.c_str());
      return false;
    }
    ++written;
    return true;
  });
  if (!built) return kExitFailed;
  PrintGeometry(job);
  PrintCost(start, written);
  return kExitOk;
}

}  // namespace jetdesk::cli
