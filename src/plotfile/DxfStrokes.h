#pragma once
// Draws a DXF drawing as strokes: inserts through their transforms, curves as chords,
// texts in the label font, pattern layers by their meaning.

#include <string>

#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"
#include "plotfile/DxfEntities.h"
#include "plotfile/DxfOptions.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// Largest distance between a spline and its chords, mm.
inline constexpr double kSplineToleranceMm = 0.05;
// Dashes of mirror and sew lines: drawn length and gap, mm.
inline constexpr double kDashMm = 4.0;
inline constexpr double kDashGapMm = 2.0;
// Deepest nesting of inserts, and most block copies placed in one drawing.
inline constexpr int kMaxInsertDepth = 64;
inline constexpr size_t kMaxBlocksPlaced = size_t{1} << 22;

// What drawing needs besides the drawing itself.
struct DxfStrokeSettings {
  const DxfOptions& options;  // the user's choices
  float scaleX = 1;           // factor on every X, after the unit
  float scaleY = 1;           // factor on every Y, after the unit
  size_t maxSegments = 0;     // more strokes than this fail
  GlyphSource& glyphs;        // outlines of the label font
  UserPrompt& prompt;         // font problems
};

// Appends the strokes of drawing.entities to `segments`, in plot units with the file's
// X and Y (Y up) times the unit (drawing.summary.mmPerUnit) and the scale factors.
// INSERTs of missing blocks are counted in drawing.summary.skipped. Returns false, with
// `error` set for the user, on an insert cycle, inserts nested or repeated beyond the
// limits, more strokes than settings.maxSegments, or a point beyond kMaxCoordinate.
bool DrawDxf(DxfDrawing& drawing, const DxfStrokeSettings& settings, SegmentList& segments,
             std::string& error);

}  // namespace jetdesk
