#pragma once
// Where the print thread takes a job's frames from. The document implements it; the link
// sits below the document, so the thread sees only this: the job's record, geometry and
// plan, the raster buffers a frame is built into, and the steps that fill them.

#include <cstdint>
#include <functional>

#include "config/PrintConfig.h"
#include "raster/JobGeometry.h"
#include "raster/JobPlan.h"
#include "raster/RasterEngine.h"

namespace jetdesk {

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  // The configuration the job prints with.
  virtual const PrintConfig& Config() const = 0;
  // The geometry of the job being printed.
  virtual const JobGeometry& Geometry() const = 0;
  // The plan of the job being printed.
  virtual const JobPlan& Plan() const = 0;
  // The raster buffers: `frame` holds the frame built last, `spare` is compression's.
  virtual RasterEngine& Raster() = 0;

  // Renders the leader once at the start of a job. False without raster buffers.
  virtual bool RenderLeader() = 0;
  // Fills the frame with the leader rendered by RenderLeader.
  virtual bool BuildLeaderFrame() = 0;
  // Fills the frame for the passes from `firstBand`. False when the job has no geometry or
  // firstBand is past it.
  virtual bool BuildFrame(int32_t firstBand) = 0;
  // Frees the raster buffers (end of job).
  virtual void ReleaseRaster() = 0;
  // Called between the passes of every frame while a job runs; empty to stop.
  virtual void SetStatusPoll(std::function<void()> poll) = 0;
};

}  // namespace jetdesk
