#include "document/JobCostEstimate.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <vector>

#include "document/JobPreparation.h"
#include "link/FramePackets.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "plotfile/PlotDrawing.h"
#include "raster/JobFrames.h"

namespace jetdesk {
namespace {

constexpr double kMsPerSecond = 1000.0;
constexpr double kMmPerMetre = 1000.0;
constexpr int kSecondsPerMinute = 60;
constexpr const char* kFrameFailed = "打印数据无法生成！";

// A link that takes every packet at once: a frame sent through it on a virtual clock
// leaves on the clock exactly the pauses the packet writer makes.
class InstantLink final : public UsbTransport {
 public:
  int32_t ReadData(int32_t, uint8_t*, int32_t, int32_t) override { return 0; }
  int32_t WriteData(int32_t, const uint8_t*, int32_t, int32_t) override { return 0; }
  int32_t VenderScanOrPrint(int32_t, int32_t) override { return 0; }
  int32_t VenderRead(uint8_t*) override { return 0; }
};

// Compresses and sends the frame just built, as the print thread would, adding its
// packet pauses to `cost`. Every frame follows a page start of its own, as the
// controller asks for them, so compression starts afresh for each.
bool PaceFrame(RasterEngine& engine, const PrintConfig& config, FrameSendState& state,
               SilentPrompt& prompt, JobCost& cost) {
  state.compressionSuppressed = false;
  const int32_t firingWords = engine.geometry->firingWords;
  if (!CompressFrame(engine.frame, engine.spare, firingWords, config, state, {}, prompt)) {
    return false;
  }
  VirtualClock pauses;
  InstantLink link;
  const std::atomic<bool> never{false};
  if (!SendFrameData(link, pauses, engine.frame, state.sentWords, config, never)) return false;
  cost.packetPauseMs += static_cast<int64_t>(pauses.NowMs());
  ++cost.frames;
  return true;
}

// Builds, counts and paces every frame of the prepared job: the leader, then one frame
// per bandsPerFrame bands.
bool BuildEveryFrame(JobFrames& frames, SilentPrompt& prompt, JobCost& cost) {
  FrameSendState state;
  return frames.BuildEveryFrame(true, [&](int32_t) {
    for (size_t k = 0; k < cost.dots.size(); ++k) cost.dots[k] += frames.frameDots[k];
    return PaceFrame(frames.Raster(), frames.Config(), state, prompt, cost);
  });
}

// 1234567 as "1,234,567".
std::string WithThousands(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  constexpr size_t kGroup = 3;
  for (size_t at = digits.size(); at > kGroup; at -= kGroup) digits.insert(at - kGroup, ",");
  return value < 0 ? "-" + digits : digits;
}

std::string DurationText(double seconds) {
  const auto total = static_cast<int64_t>(std::llround(std::max(seconds, 0.0)));
  const int64_t hours = total / (kSecondsPerMinute * kSecondsPerMinute);
  const int64_t minutes = total / kSecondsPerMinute % kSecondsPerMinute;
  const int64_t rest = total % kSecondsPerMinute;
  char text[64];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%" PRId64 " 小时 %" PRId64 " 分", hours, minutes);
  } else if (minutes > 0) {
    std::snprintf(text, sizeof text, "%" PRId64 " 分 %" PRId64 " 秒", minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64 " 秒", rest);
  }
  return text;
}

}  // namespace

double FedPaperMetres(const JobGeometry& geometry) {
  const int64_t passes = int64_t{geometry.bandCount} + geometry.bandsPerFrame;
  return static_cast<double>(passes) * geometry.bandHeight / kPlotUnitsPerMm / kMmPerMetre;
}

double PacedSeconds(int32_t frames, int64_t packetPauseMs) {
  return (kJobExchangeMs + frames * kFrameExchangeMs + static_cast<double>(packetPauseMs)) /
         kMsPerSecond;
}

double SecondsAtPace(const JobPace& pace, int32_t bands) {
  return pace.msPerBand * bands / kMsPerSecond;
}

bool EstimateJobCost(const CostRequest& request, GlyphSource& glyphs, JobCost& cost,
                     std::string& error) {
  // The reader's retries for a file still being written: an estimate does not wait for one.
  VirtualClock clock;
  SilentPrompt prompt;
  JobPreparation prepared = PrepareJob(request.file, request.startCm, request.config,
                                       PreparationServices{clock, glyphs, prompt});
  if (!prepared.job) {
    error = prepared.error;
    return false;
  }
  JobFrames frames(std::move(prepared.job), FrameServices{glyphs, prompt, LocalTimeNow});
  if (!frames.PrepareRaster()) {
    error = kNoMemoryMessage;
    return false;
  }
  const JobGeometry& g = frames.Geometry();
  JobCost estimate;
  estimate.paperM = FedPaperMetres(g);
  estimate.bands = g.bandCount;
  estimate.cartridges = frames.Config().JetPrintHead;
  // An empty drawing has no frames at all, not even the leader.
  const bool empty = g.widthSteps < 1 || g.lengthSteps < 1;
  if (!empty && !BuildEveryFrame(frames, prompt, estimate)) {
    error = kFrameFailed;
    return false;
  }
  if (empty) estimate.paperM = 0;
  estimate.pacedSeconds = empty ? 0 : PacedSeconds(estimate.frames, estimate.packetPauseMs);
  estimate.measured = request.pace.has_value() && !empty;
  estimate.seconds =
      estimate.measured ? SecondsAtPace(*request.pace, estimate.bands) : estimate.pacedSeconds;
  cost = estimate;
  return true;
}

std::string DescribeJobCost(const JobCost& cost) {
  char line[160];
  std::snprintf(line, sizeof line, "纸长 %.2f 米（%d 段）\n", cost.paperM, cost.bands);
  std::string text = line;
  text += "墨点";
  for (int32_t k = 0; k < cost.cartridges && k < kMaxCartridges; ++k) {
    text += (k == 0 ? " " : " · ") + std::to_string(k + 1) + "号 " +
            WithThousands(cost.dots[static_cast<size_t>(k)]);
  }
  text += "\n预计 " + DurationText(cost.seconds);
  text += cost.measured ? "（按实测速度）" : "（按传输节奏）";
  return text;
}

}  // namespace jetdesk
