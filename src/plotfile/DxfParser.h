#pragma once
// Reads the groups of an ASCII DXF file into a DxfDrawing, with dxflib doing the group
// codes of each entity.

#include <istream>
#include <string>

#include "plotfile/DxfEntities.h"

namespace jetdesk {

// Reads `in` into `drawing` (which starts empty). Entities the drawing model cannot hold
// (HATCH, DIMENSION, IMAGE…) are counted in drawing.summary.skipped. Returns false, with
// `error` set for the user, when a group code line is not a number or the stream fails.
bool ParseDxf(std::istream& in, DxfDrawing& drawing, std::string& error);

}  // namespace jetdesk
