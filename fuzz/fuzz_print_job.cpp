// Takes arbitrary bytes as a plot file through a whole job as the print thread would:
// placement, bands, the leader and the first frames rasterised, mapped, packed and
// compressed. Nothing may crash, hang or leak, and every frame must fit its buffers.
//
// The plotter is the sample two-cartridge configuration; only the first frames of a job
// are built, so a long drawing costs its placement but not its whole raster.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "document/COrvixD4ServerDoc.h"
#include "link/FramePackets.h"
#include "platform/Clock.h"

namespace {

constexpr int32_t kFramesPerInput = 2;  // frames built after the leader, at most
// Budgets that keep an input quick: a few bytes of dashed line or label can otherwise
// become millions of strokes, a drawing of many metres, or frames of a whole roll's width
// (a frame's words grow with the width). Hitting them, and cutting into strips, is
// exercised too.
constexpr size_t kFuzzMaxSegments = size_t{1} << 12;
constexpr float kFuzzMaxLengthM = 2.0f;
constexpr float kFuzzMaxWidthCm = 20.0f;

struct Job {
  jetdesk::fuzz::ScratchDir scratch;
  jetdesk::VirtualClock clock;
  jetdesk::fuzz::TriangleGlyphSource glyphs;
  jetdesk::fuzz::SilentPrompt prompt;
  jetdesk::COrvixD4ServerDoc document{jetdesk::DocumentServices{clock, glyphs, prompt},
                                      JETDESK_SAMPLE_CONFIG};
  jetdesk::FrameSendState send;

  Job() {
    document.limits.maxSegments = kFuzzMaxSegments;
    document.config.MAXLENGTHM = kFuzzMaxLengthM;
    document.config.MAXWIDTH = kFuzzMaxWidthCm;
  }
};

// Builds the frame from `firstBand`, or the leader frame when `leader`, and compresses it.
void BuildAndCompress(Job& job, jetdesk::JobFrames& frames, int32_t firstBand,
                      bool leader = false) {
  jetdesk::RasterEngine& raster = frames.Raster();
  const bool built = leader ? frames.BuildLeaderFrame() : frames.BuildFrame(firstBand);
  if (!built) return;
  const int32_t firingWords = frames.Geometry().firingWords;
  jetdesk::fuzz::Require(firingWords > 0 &&
                         static_cast<size_t>(firingWords) <= raster.frame.size());
  if (!jetdesk::CompressFrame(raster.frame, raster.spare, firingWords, frames.Config(), job.send,
                              {}, job.prompt)) {
    return;
  }
  jetdesk::fuzz::Require(job.send.sentWords > 0 &&
                         static_cast<size_t>(job.send.sentWords) <= raster.frame.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Job job;
  const std::string path =
      job.scratch.Write("fuzz.plt", std::string_view(reinterpret_cast<const char*>(data), size));
  const jetdesk::FramesPreparation prepared = job.document.PrepareFrames(path, std::nullopt);
  if (!prepared.frames) return 0;
  jetdesk::JobFrames& frames = *prepared.frames;

  job.send.compressionSuppressed = false;
  BuildAndCompress(job, frames, 0, true);
  const jetdesk::JobGeometry& geometry = frames.Geometry();
  for (int32_t frame = 0; frame < kFramesPerInput; ++frame) {
    const int64_t firstBand = int64_t{frame} * geometry.bandsPerFrame;
    if (firstBand >= geometry.bandCount) break;
    BuildAndCompress(job, frames, static_cast<int32_t>(firstBand));
  }
  return 0;
}
