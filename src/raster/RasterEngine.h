#pragma once
// The raster state of the job being printed: one bitmap row per nozzle row, the
// firing buffer of the cartridge mapping, and the frame handed to compression. Rows
// and frames are sized by one band and the drawing's width, never by the roll.

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "config/PrintConfig.h"
#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"
#include "raster/BandLists.h"
#include "raster/JobGeometry.h"
#include "raster/JobPlan.h"

namespace jetdesk {

// Header words at the start of every frame: "jetdeskint" and the sync pattern.
inline constexpr int kFrameHeaderWords = 9;
// Step columns added to a pass for the firing buffer.
inline constexpr int32_t kColumnMargin = 100;

struct RasterEngine {
  JobGeometry* geometry = nullptr;   // slot 0's geometry while buffers exist
  const JobPlan* plan = nullptr;     // slot 0's plan while buffers exist
  int32_t rowCount = 0;              // nozzle rows: cartridges × nozzlesPerCartridge
  std::vector<uint8_t> rows;         // rowCount rows of bytesPerRow bytes; pixel p of a
                                     // row is bit p % 8 (LSB first) of byte p / 8
  std::vector<uint16_t> firing;      // firingWords words: output of MapToFiring (made by
                                     // its first call; frames map straight into `frame`)
  std::vector<uint16_t> frame;       // firingWords words: the frame for compression
  std::vector<uint16_t> spare;       // firingWords words: compression working buffer
  bool slotProblemReported = false;  // the bad holder-slot message was shown this job
  bool countDots = true;             // AddPassDots counts the dots of each pass (the
                                     // journal and the estimate want them); tools that
                                     // only want pictures or frames turn it off

  // True while the engine is bound to a job's geometry and plan.
  bool HasPlan() const { return geometry != nullptr && plan != nullptr; }
  // True while the row, frame and spare buffers exist.
  bool HasBuffers() const { return !rows.empty() && !frame.empty(); }
  // Row `row` of the bitmap.
  uint8_t* Row(int32_t row) { return rows.data() + static_cast<size_t>(row) * RowBytes(); }
  size_t RowBytes() const { return geometry ? static_cast<size_t>(geometry->bytesPerRow) : 0; }
};

// What frame building needs besides the engine.
struct FrameInputs {
  const PrintConfig& config;         // the configuration record
  const BandLists& bands;            // slot 0's strokes by band
  GlyphSource& glyphs;               // outlines for the leader label
  UserPrompt& prompt;                // configuration messages
  std::string jobPath;               // plot file of the job (its name goes on the leader)
  std::tm printTime{};               // local time printed on the leader label
  std::function<void()> statusPoll;  // called around each pass; may be empty
  // Called after each pass is rasterised, before mapping, with the band it drew (a
  // leader pass gives its pass number); may be empty. Lets tools see the rows.
  std::function<void(int32_t bandIndex, const RasterEngine& engine)> onPassRasterised;
};

// Completes `geometry` with the raster layout `config` gives it (row bytes, columns,
// firing words), holding no buffers. False when that layout cannot be held.
bool LayOutRaster(JobGeometry& geometry, const PrintConfig& config);
// Binds the engine to `geometry` and `plan` (slot 0, both outliving the buffers),
// computes the row geometry and allocates the zero-filled buffers.
// Returns false when a buffer cannot be held.
bool PrepareRaster(RasterEngine& engine, JobGeometry& geometry, const JobPlan& plan,
                   const PrintConfig& config);
// Binds `engine` to the job of `model` (prepared) with row and frame buffers of its own and
// no spare: a second engine that builds other frames of the same job at the same time. It
// says nothing the model has said already. False when a buffer cannot be held.
bool PrepareSecondRaster(RasterEngine& engine, const RasterEngine& model);
// Frees the buffers (end of job).
void ReleaseRaster(RasterEngine& engine);

// Clears every row and draws `strokes` (band `bandIndex`, Y in plot units from the top of
// the job) into them. False without row buffers; a band at or beyond bandCount leaves the
// rows blank.
bool RasteriseBand(RasterEngine& engine, const SegmentList& strokes, int32_t bandIndex,
                   const PrintConfig& config);
// The same for the pieces of a job's band, whose Y is measured from the band's top.
bool RasteriseJobBand(RasterEngine& engine, const BandStrokes& strokes, int32_t bandIndex,
                      const PrintConfig& config);
// Draws one stroke given in plot units relative to the band's top.
void DrawLine(RasterEngine& engine, float x1, float y1, float x2, float y2,
              const PrintConfig& config);
// Sets `length` pixels of row `row` from pixel `start`, leaving one out after every
// `gap` pixels when gap > 0. Rows past the last are drawn on the last.
void DrawPixelRun(RasterEngine& engine, int32_t start, int32_t row, int32_t length, int32_t gap);

// Writes the nine header words at the start of `frame`.
void WriteFrameHeader(std::vector<uint16_t>& frame);
// Packs the firing buffer of pass `pass` into frame words 9 onwards, as the plan packs it.
void PackPass(RasterEngine& engine, int pass);

// Fills the frame for the passes from `firstBand`, or the leader frame when
// `leaderPending`. False when the geometry is empty or firstBand is past the job.
bool BuildFrame(RasterEngine& engine, int32_t firstBand, bool leaderPending,
                const FrameInputs& inputs);
// Renders the leader (four passes, no header words) into the frame buffer once at the
// start of a print run. False without row buffers.
bool RenderLeader(RasterEngine& engine, const FrameInputs& inputs);
// The strokes of leader pass `pass` of `passes`: twelve cleaning bars and, when the
// maker name is to be printed, the three-line label.
SegmentList LeaderStrokes(int pass, int passes, const JobGeometry& geometry,
                          const FrameInputs& inputs);

}  // namespace jetdesk
