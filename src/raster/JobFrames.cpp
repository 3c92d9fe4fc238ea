#include "raster/JobFrames.h"

#include <utility>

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
  const JobGeometry& g = job_->geometry;
  for (int32_t cursor = 0; cursor < g.bandCount; cursor += g.bandsPerFrame) {
    if (!BuildFrame(cursor) || !frameBuilt(number++)) return false;
  }
  return true;
}

FrameInputs JobFrames::MakeFrameInputs() {
  frameDots = {};
  auto passRasterised = [this](int32_t bandIndex, const RasterEngine& engine) {
    AddPassDots(engine, job_->config, frameDots);
    if (onPassRasterised) onPassRasterised(bandIndex, engine);
  };
  return FrameInputs{job_->config,     job_->bands,
                     services_.glyphs, services_.prompt,
                     job_->path,       services_.localTime ? services_.localTime() : std::tm{},
                     statusPoll_,      std::move(passRasterised)};
}

}  // namespace jetdesk
