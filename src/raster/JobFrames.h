#pragma once
// The frames of one prepared job: the job, owned, with the raster buffers its frames are
// built into and the steps that fill them. The print thread holds one while a job runs;
// tools and estimates make one to build every frame in printing order.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"
#include "raster/DotCount.h"
#include "raster/PreparedJob.h"
#include "raster/RasterEngine.h"

namespace jetdesk {

// What building frames needs from the outside world.
struct FrameServices {
  GlyphSource& glyphs;                 // the leader label's outlines
  UserPrompt& prompt;                  // configuration messages
  std::function<std::tm()> localTime;  // time printed on the leader; none: midnight, 1900
};

class JobFrames {
 public:
  JobFrames(std::unique_ptr<PreparedJob> job, FrameServices services);

  // Sets up the raster buffers. False when they cannot be held.
  bool PrepareRaster();
  // Frees the raster buffers (end of job).
  void ReleaseRaster();
  // Renders the leader once at the start of a job. False without raster buffers.
  bool RenderLeader();
  // Fills the frame with the leader rendered by RenderLeader.
  bool BuildLeaderFrame();
  // Fills the frame for the passes from `firstBand`. False when the job has no geometry
  // or firstBand is past it.
  bool BuildFrame(int32_t firstBand);
  // Builds every frame in printing order: the leader first when `withLeader`, then one frame per
  // bandsPerFrame bands. `frameBuilt` sees each by its number from 0 (Raster().frame and frameDots
  // hold it); false from it, or a frame that cannot be built, stops and gives false. Unless
  // someone watches the passes (onPassRasterised, a status poll), two frames are built at a
  // time on two cores; `frameBuilt` still sees them one by one, in order, on this thread.
  bool BuildEveryFrame(bool withLeader, const std::function<bool(int32_t number)>& frameBuilt);

  const PreparedJob& Job() const { return *job_; }
  const PrintConfig& Config() const { return job_->config; }
  const JobGeometry& Geometry() const { return job_->geometry; }
  const JobPlan& Plan() const { return job_->plan; }
  // `frame` holds the frame built last, `spare` is compression's.
  RasterEngine& Raster() { return raster_; }
  const RasterEngine& Raster() const { return raster_; }
  // Called between the passes of every frame; empty to stop.
  void SetStatusPoll(std::function<void()> poll) { statusPoll_ = std::move(poll); }

  // Sees the rows of every pass as frames are built (tools draw them); may be empty.
  std::function<void(int32_t bandIndex, const RasterEngine& engine)> onPassRasterised;
  // Dots per cartridge of the frame (or leader) built last, counted from its passes' rows:
  // once the plotter accepts that frame, they are on the paper.
  DotCounts frameDots{};

 private:
  // The inputs of a frame built now, counting its dots into `dots` (from zero).
  // Inputs that count the dots into `dots` and say what they must through `prompt`.
  FrameInputs MakeFrameInputs(DotCounts& dots, UserPrompt& prompt);
  FrameInputs MakeFrameInputs() { return MakeFrameInputs(frameDots, services_.prompt); }
  // The job's frames from the first band on, two at a time: this engine builds the first
  // of each pair while a second engine builds the other. Numbers start at `number`.
  bool BuildFramesInPairs(int32_t number, const std::function<bool(int32_t number)>& frameBuilt);

  std::unique_ptr<PreparedJob> job_;  // the job, never null
  FrameServices services_;            // fonts, prompts, clock of the leader
  RasterEngine raster_;               // bound to job_ while its buffers are held
  std::function<void()> statusPoll_;  // asked between passes of a frame; may be empty
};

}  // namespace jetdesk
