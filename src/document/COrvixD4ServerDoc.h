#pragma once
// The document: the one owner of the configuration record, the three drawing slots
// with their geometry and band lists, and the raster engine of the job being printed.

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "config/PrintConfig.h"
#include "link/FrameSource.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"
#include "plotfile/HpglReader.h"
#include "plotfile/PlotDrawing.h"
#include "raster/BandLists.h"
#include "raster/DotCount.h"
#include "raster/JobGeometry.h"
#include "raster/JobPlan.h"
#include "raster/RasterEngine.h"

namespace jetdesk {

// The drawing slots.
enum DrawingSlotIndex : int {
  kJobDrawing = 0,      // the file being printed; the only slot cut into bands
  kMeasureDrawing = 1,  // measuring a queue entry without start position
  kPreviewDrawing = 2,  // measuring with the start position, for the preview
};
inline constexpr int kDrawingSlotCount = 3;

// What the preview pane shows.
enum PreviewMode : int {
  kDrawingView = 1,    // the selected file as drawn
  kSegmentedView = 2,  // the job drawing cut into its bands
  kOutputView = 4,     // the job drawing as output
  kPrintPreview = 5,   // the selected file from its start position, as it will print
};

struct DrawingSlot {
  PlotDrawing drawing;    // the placed drawing
  JobGeometry geometry;   // its band and raster geometry
  JobPlan plan;           // cartridges, slots and packing it prints with, fixed when prepared
  BandLists bands;        // its strokes by band (filled for the job slot only)
  std::string path;       // plot file to prepare next, stored by the queue
  bool prepared = false;  // the last successful PrepareDrawing was for this slot
  uint64_t version = 0;   // PrepareDrawing calls for this slot so far, so that a view can
                          // tell a drawing prepared again from the one it has seen
};

// What the document needs from the outside world.
struct DocumentServices {
  Clock& clock;         // waits of the plot-file reader
  GlyphSource& glyphs;  // label text
  UserPrompt& prompt;   // messages to the user
};

class COrvixD4ServerDoc : public FrameSource {
 public:
  // Creates the record and loads `configPath` into it.
  COrvixD4ServerDoc(DocumentServices services, std::filesystem::path configPath);

  // Loads slots[slot].path and places it the way the plotter prints it; the job slot is
  // also cut into bands. False, with lastError saying why, when the file cannot be loaded,
  // the job or preview slot's drawing is longer than MAXLENGTHM or too wide even in
  // strips, the start position lies beyond the drawing, or memory runs out.
  bool PrepareDrawing(int slot);
  // Sets up the raster buffers for the prepared job slot. False, with lastError set, when
  // they cannot be held.
  bool PrepareRaster();
  // Frees the raster buffers (end of job).
  void ReleaseRaster() override;
  // Fills raster.frame for the frame starting at `firstBand`.
  bool BuildFrame(int32_t firstBand) override;
  // Fills raster.frame with the leader.
  bool BuildLeaderFrame() override;
  // Renders the leader once at the start of a print run.
  bool RenderLeader() override;
  // Builds every frame of the prepared job in printing order, as tools and estimates need
  // them: the leader first when `withLeader`, then one frame per bandsPerFrame bands.
  // `frameBuilt` sees each by its number from 0 (raster.frame and frameDots hold it);
  // false from it, or a frame that cannot be built, stops and gives false.
  bool BuildEveryFrame(bool withLeader, const std::function<bool(int32_t number)>& frameBuilt);

  // The job slot and the engine, as the print thread reads them.
  const PrintConfig& Config() const override { return config; }
  const JobGeometry& Geometry() const override { return slots[kJobDrawing].geometry; }
  const JobPlan& Plan() const override { return slots[kJobDrawing].plan; }
  RasterEngine& Raster() override { return raster; }
  void SetStatusPoll(std::function<void()> poll) override { statusPoll = std::move(poll); }

  DocumentServices services;                         // clock, fonts, prompts
  std::filesystem::path configPath;                  // config.ini in use
  PrintConfig config;                                // the configuration record
  std::array<DrawingSlot, kDrawingSlotCount> slots;  // job, measure and preview
  RasterEngine raster;                               // bound to the job slot while it prints
  bool tooWide = false;            // the last prepared drawing is wider than MAXWIDTH
  bool previewCut = false;         // cut the preview slot at its start position
  int displayMode = kDrawingView;  // what the preview shows (PreviewMode)
  bool jobPrinting = false;        // the preview shows the printing job's progress
  bool keepJobStrokes = false;     // keep the job slot's strokes once they are cut into
                                   // bands (holds them twice; for inspecting the placement)
  size_t maxSegments = kDefaultMaxSegments;  // strokes a drawing may hold; more fail the load
  std::string lastError;                     // why the last PrepareDrawing or PrepareRaster failed,
                                             // for the user (UTF-8); empty after a success
  std::function<void()> statusPoll;          // asked between passes of a frame; may be empty
  std::function<std::tm()> localTime;        // time printed on the leader; the system's by default
  // Sees the rows of every pass as frames are built (tools draw them); may be empty.
  std::function<void(int32_t bandIndex, const RasterEngine& engine)> onPassRasterised;
  // Dots per cartridge of the frame (or leader) built last, counted from its passes' rows:
  // once the plotter accepts that frame, they are on the paper. Written by whoever builds
  // frames (the print thread while a job runs).
  DotCounts frameDots{};

 private:
  // The inputs of a frame built now; frameDots starts again from zero.
  FrameInputs MakeFrameInputs();
};

}  // namespace jetdesk
