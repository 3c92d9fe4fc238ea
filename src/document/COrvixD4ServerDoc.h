#pragma once
// The document: the one owner of the configuration record, and what the preview pane
// shows. Jobs, measured and previewed drawings are values made by JobPreparation; the
// document keeps only the drawing the preview shows and the geometry of the job handed
// over last. The window's thread alone reads and writes it.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "config/PrintConfig.h"
#include "document/JobPreparation.h"
#include "raster/JobFrames.h"
#include "raster/JobGeometry.h"

namespace jetdesk {

// What the preview pane shows.
enum PreviewMode : int {
  kDrawingView = 1,    // the selected file as drawn
  kSegmentedView = 2,  // the job drawing cut into its bands
  kOutputView = 4,     // the job drawing as output
  kPrintPreview = 5,   // the selected file from its start position, as it will print
};

// What the document needs from the outside world.
using DocumentServices = PreparationServices;

// A job ready to build frames, or why there is none (for the user, UTF-8).
struct FramesPreparation {
  std::unique_ptr<JobFrames> frames;  // null when it failed
  std::string error;                  // empty after a success
};

// The drawing the preview pane shows, and what it shows of the job.
struct PreviewState {
  int mode = kDrawingView;                     // what the preview shows (PreviewMode)
  std::shared_ptr<const PlacedDrawing> shown;  // the drawing of kDrawingView or kPrintPreview;
                                               // null when it could not be prepared
  uint64_t version = 0;      // drawings shown so far, so that a view can tell a drawing
                             // prepared again from the one it has seen
  bool jobPrinting = false;  // the shown drawing is the printing job's: its progress shows
  JobGeometry jobGeometry;   // geometry of the job handed over last (its bands show)
};

class COrvixD4ServerDoc {
 public:
  // Creates the record and loads `configPath` into it.
  COrvixD4ServerDoc(DocumentServices services, std::filesystem::path configPath);

  // Preparing a file with this document's services and limits.
  JobPreparation PrepareJob(const std::string& path, std::optional<float> startCm) const;
  DrawingPreparation MeasureFile(const std::string& path) const;
  DrawingPreparation PreviewFile(const std::string& path, std::optional<float> startCm,
                                 bool cutAtStart) const;
  // What building a job's frames needs: the fonts, the prompt and the leader's clock
  // (localTime, asked when a leader is built). The document must outlive its use.
  FrameServices Frames() const;
  // The job of `path` with its raster buffers set up, ready to build its frames.
  FramesPreparation PrepareFrames(const std::string& path, std::optional<float> startCm) const;
  // Shows `placed` (may be null: nothing) in the preview.
  void Show(std::unique_ptr<PlacedDrawing> placed);

  DocumentServices services;         // clock, fonts, prompts
  std::filesystem::path configPath;  // config.ini in use
  PrintConfig config;                // the configuration record
  PreparationLimits limits;          // stroke limit, and whether jobs keep their strokes
  PreviewState preview;              // what the preview shows
  // Time printed on the leader; the system's by default. Set before any job is printed.
  std::function<std::tm()> localTime;
};

}  // namespace jetdesk
