#include "raster/JobFrames.h"

#include <utility>

#include "platform/ParallelHalves.h"

namespace jetdesk {

JobFrames::JobFrames(std::unique_ptr<PreparedJob> job, FrameServices services)
    : job_(std::move(job)), services_(std::move(services)) {}

bool JobFrames::PrepareRaster() {
  return jetdesk::PrepareRaster(raster_, job_->geometry, job_->plan, job_->config);
}

void JobFrames::ReleaseRaster() {
  jetdesk::ReleaseRaster(raster_);
}

bool JobFrames::RenderLeader() {
  return jetdesk::RenderLeader(raster_, MakeFrameInputs());
}

bool JobFrames::BuildLeaderFrame() {
  return jetdesk::BuildFrame(raster_, 0, true, MakeFrameInputs());
}

bool JobFrames::BuildFrame(int32_t firstBand) {
  return jetdesk::BuildFrame(raster_, firstBand, false, MakeFrameInputs());
}

bool JobFrames::BuildEveryFrame(bool withLeader,
                                const std::function<bool(int32_t number)>& frameBuilt) {
  int32_t number = 0;
  if (withLeader && (!BuildLeaderFrame() || !frameBuilt(number++))) return false;
  // The hooks see every pass in order, so a watched job is built one frame after another.
  if (!onPassRasterised && !statusPoll_) return BuildFramesInPairs(number, frameBuilt);
  const JobGeometry& g = job_->geometry;
  for (int32_t cursor = 0; cursor < g.bandCount; cursor += g.bandsPerFrame) {
    if (!BuildFrame(cursor) || !frameBuilt(number++)) return false;
  }
  return true;
}

bool JobFrames::BuildFramesInPairs(int32_t number,
                                   const std::function<bool(int32_t number)>& frameBuilt) {
  const JobGeometry& g = job_->geometry;
  RasterEngine second;
  // Without the memory for a second engine the frames come one at a time all the same.
  const bool twoEngines = PrepareSecondRaster(second, raster_);
  for (int32_t cursor = 0; cursor < g.bandCount; cursor += 2 * g.bandsPerFrame) {
    const int32_t secondBand = cursor + g.bandsPerFrame;
    const bool pair = twoEngines && secondBand < g.bandCount;
    DotCounts secondDots{};
    // The second frame's messages wait until both are built and are shown here, so the
    // prompt is only ever called from this thread.
    KeptMessages secondSaid;
    // Made here: the leader time is asked on this thread only.
    const FrameInputs inputs[2] = {MakeFrameInputs(), MakeFrameInputs(secondDots, secondSaid)};
    bool built[2] = {false, false};
    RunBothHalves(pair, [&](int half) {
      if (half == 0) built[0] = jetdesk::BuildFrame(raster_, cursor, false, inputs[0]);
      if (half == 1 && pair) built[1] = jetdesk::BuildFrame(second, secondBand, false, inputs[1]);
    });
    for (const std::string& message : secondSaid.messages) services_.prompt.ShowMessage(message);
    if (!built[0] || !frameBuilt(number++)) return false;
    if (secondBand >= g.bandCount) break;
    if (!pair) {
      if (!BuildFrame(secondBand) || !frameBuilt(number++)) return false;
      continue;
    }
    if (!built[1]) return false;
    // The second frame takes the place of the first, as if it had been built there.
    std::swap(raster_.frame, second.frame);
    frameDots = secondDots;
    if (!frameBuilt(number++)) return false;
  }
  return true;
}

FrameInputs JobFrames::MakeFrameInputs(DotCounts& dots, UserPrompt& prompt) {
  dots = {};
  auto passRasterised = [this, &dots](int32_t bandIndex, const RasterEngine& engine) {
    AddPassDots(engine, job_->config, dots);
    if (onPassRasterised) onPassRasterised(bandIndex, engine);
  };
  return FrameInputs{job_->config,     job_->bands,
                     services_.glyphs, prompt,
                     job_->path,       services_.localTime ? services_.localTime() : std::tm{},
                     statusPoll_,      std::move(passRasterised)};
}

}  // namespace jetdesk
