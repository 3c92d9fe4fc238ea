#pragma once
// Reads HP-GL plot files (the subset CAD systems write for marker plotters, and the
// "A,$60" header dialect) into a PlotDrawing.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"
#include "plotfile/DxfEntities.h"
#include "plotfile/DxfOptions.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// Strokes a drawing may hold unless the caller says otherwise (512 MiB of segments, held
// once more while they are cut into bands). A 20 m marker of 50 MB has about 4 million,
// so a marker of the longest length allowed at that density still fits.
inline constexpr size_t kDefaultMaxSegments = size_t{1} << 25;
// Characters one label may have. Every character costs hundreds of bytes of strokes;
// markers label pieces with a few dozen.
inline constexpr size_t kMaxLabelChars = 4096;

// What the reader needs from the outside world.
struct PlotReaderContext {
  Clock& clock;                              // waits between open attempts
  GlyphSource& glyphs;                       // outlines for LB text
  UserPrompt& prompt;                        // font problems
  std::string lastError;                     // why the last load failed, for the user (UTF-8)
  size_t maxSegments = kDefaultMaxSegments;  // more strokes than this fail the load
  DxfOptions dxf = {};                       // how DXF layers print
  std::optional<DxfSummary> dxfFacts = {};   // what the last file held, when it was a DXF
};

// Pause between two attempts to open a plot file, ms.
inline constexpr uint32_t kOpenRetryPauseMs = 500;
// Attempts after the first one failed.
inline constexpr int kOpenRetries = 30;

// Loads the file at `path` into `drawing` (cleared first), applying the drawing's
// scaleX, scaleY, labelHeight and flipY. Returns false, with context.lastError set,
// when the path is too short, the file cannot be opened after the retries, it is not a
// plain file (a FIFO or a folder is refused at once), it is not text (LooksLikePlotText),
// or it cannot be read or held in memory (see ParsePlotData). A DXF, known by its
// content, is read by ReadDxf and finished the same way.
bool LoadPlotFile(PlotDrawing& drawing, const std::string& path, PlotReaderContext& context);

// Whether the file at `path` passes the text check of LoadPlotFile (LooksLikePlotText on
// what follows any printer-language preamble); false, with `why` said for the user, when it
// does not or cannot be read.
bool PlotFileIsText(const std::string& path, std::string& why);

// Plot files are read in pieces of this many bytes, never held whole.
inline constexpr size_t kReadChunkBytes = size_t{1} << 20;

// Parses plot-file bytes from `in`, `chunkBytes` at a time, into `drawing` (cleared first)
// and finishes it; `expectedBytes` (the file's size) sizes the stroke list. Returns false,
// with context.lastError set, on a read error or when the result cannot be held.
bool ParsePlotStream(PlotDrawing& drawing, std::istream& in, PlotReaderContext& context,
                     uintmax_t expectedBytes, size_t chunkBytes = kReadChunkBytes);

// Parses plot-file bytes already in memory into `drawing` (cleared first) and finishes
// it (shift to 100, Y flip). Returns false, with context.lastError set and the drawing
// left empty, only when the result cannot be held: more strokes than
// context.maxSegments, or a label of more than kMaxLabelChars characters.
bool ParsePlotData(PlotDrawing& drawing, std::string_view data, PlotReaderContext& context);

}  // namespace jetdesk
