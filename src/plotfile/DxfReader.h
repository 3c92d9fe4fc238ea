#pragma once
// Reads DXF drawings (plain DXF and the AAMA and ASTM pattern files of garment CAD) into
// the drawing model.

#include <istream>
#include <string_view>

#include "plotfile/HpglReader.h"

namespace jetdesk {

// What the start of a file says it is.
enum class DxfKind {
  kNotDxf,  // anything else (an HP-GL file)
  kAscii,   // an ASCII DXF
  kBinary,  // a binary DXF, which is not read
};

// Bytes of the start of a file that DxfKindOf judges.
inline constexpr size_t kDxfSampleBytes = 4096;

// Judges the first bytes of a file: an ASCII DXF starts (after blanks and comments) with
// the group "0" "SECTION".
DxfKind DxfKindOf(std::string_view start);

// Reads the start of `in` for DxfKindOf and puts the read position back at the start.
DxfKind DxfKindOf(std::istream& in);

// Whether `path` ends in ".dxf" (any case): such a file is read as a DXF whatever it
// holds, so that one that is not is refused as "not a DXF".
bool HasDxfName(std::string_view path);

// Reads the DXF in `in` into `drawing` (cleared first): strokes in plot units with the
// file's X and Y (Y up, not yet moved or flipped), times the drawing's scaleX and scaleY.
// context.dxf says how layers print; context.dxfFacts is set. Returns false, with
// context.lastError set and the drawing left empty, for a binary DXF, a file that is not
// DXF, an unknown unit, an insert cycle, or a drawing beyond the limits.
bool ReadDxf(PlotDrawing& drawing, std::istream& in, DxfKind kind, PlotReaderContext& context);

}  // namespace jetdesk
