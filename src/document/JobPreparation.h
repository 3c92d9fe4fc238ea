#pragma once
// Reading a plot file and placing it the way the plotter prints it, as values: a whole
// job for the print thread, a drawing measured for the size column, or a drawing for the
// preview. Nothing here keeps state between calls, so any thread may prepare while
// another prints.

#include <memory>
#include <optional>
#include <string>

#include "config/PrintConfig.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"
#include "plotfile/HpglReader.h"
#include "plotfile/PlotDrawing.h"
#include "raster/JobGeometry.h"
#include "raster/PreparedJob.h"

namespace jetdesk {

// Said when a job or its raster buffers cannot be held.
inline constexpr const char* kNoMemoryMessage = "内存不足，无法准备打印数据！";

// What reading and placing need from the outside world.
struct PreparationServices {
  Clock& clock;         // waits of the plot-file reader
  GlyphSource& glyphs;  // label text
  UserPrompt& prompt;   // messages to the user
};

// Bounds and options of a preparation.
struct PreparationLimits {
  size_t maxSegments = kDefaultMaxSegments;  // strokes a drawing may hold; more fail the load
  bool keepJobStrokes = false;               // a job keeps its strokes once they are cut into bands
                                             // (holds them twice; for inspecting the placement)
  bool jobPreview = false;                   // a job comes with its print preview, made from the
                                             // same placed drawing (for a window that shows it)
};

// A drawing placed the way the plotter prints it and turned back the way the user's turn
// left it, for the preview and the size column.
struct PlacedDrawing {
  PlotDrawing drawing;   // the placed drawing
  JobGeometry geometry;  // its band and raster geometry; the start position as asked
  bool tooWide = false;  // wider than MAXWIDTH, so placed in strips
};

// A job, or why there is none (for the user, UTF-8).
struct JobPreparation {
  std::unique_ptr<PreparedJob> job;        // null when it failed
  std::unique_ptr<PlacedDrawing> preview;  // its print preview, with
                                           // PreparationLimits::jobPreview; else null
  std::string error;                       // empty after a success
};

// A placed drawing, or why there is none (for the user, UTF-8).
struct DrawingPreparation {
  std::unique_ptr<PlacedDrawing> placed;  // null when it failed
  std::string error;                      // empty after a success
};

// The job of `path` from `startCm` (none: from its start), placed and cut into bands with
// `config`, which it keeps. Fails when the file cannot be loaded, the drawing is longer
// than MAXLENGTHM or too wide even in strips, the start lies beyond it, or memory runs
// out.
JobPreparation PrepareJob(const std::string& path, std::optional<float> startCm,
                          const PrintConfig& config, const PreparationServices& services,
                          const PreparationLimits& limits = {});

// `path` measured as the queue's size column shows it: any size, never cut.
DrawingPreparation MeasureFile(const std::string& path, const PrintConfig& config,
                               const PreparationServices& services,
                               const PreparationLimits& limits = {});

// The same for a drawing already loaded from `path` with the configuration's scale
// corrections, label height and Y flip (so that a file is read once).
DrawingPreparation MeasureLoaded(PlotDrawing loaded, const std::string& path,
                                 const PrintConfig& config, const PreparationServices& services,
                                 const PreparationLimits& limits = {});

// `path` as it will print, for the print preview: refused like a job, with the start
// position `startCm` marked, and cut there when `cutAtStart`.
DrawingPreparation PreviewFile(const std::string& path, std::optional<float> startCm,
                               bool cutAtStart, const PrintConfig& config,
                               const PreparationServices& services,
                               const PreparationLimits& limits = {});

// The length of `geometry`'s job that prints from its start position, metres.
float LengthFromStartM(const JobGeometry& geometry);

}  // namespace jetdesk
