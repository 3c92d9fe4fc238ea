#pragma once
// Reads the groups of an ASCII DXF file into a DxfDrawing. dxflib reads the group codes
// of every record but LINE, LWPOLYLINE and VERTEX, the bulk of a large file, which are
// read here, faster.

#include <istream>
#include <string>

#include "plotfile/DxfEntities.h"

namespace jetdesk {

// Reads `in` into `drawing` (which starts empty). Entities the drawing model cannot hold
// (HATCH, DIMENSION, IMAGE…) are counted in drawing.summary.skipped. Returns false, with
// `error` set for the user, when a group code line is not a number or the stream fails.
bool ParseDxf(std::istream& in, DxfDrawing& drawing, std::string& error);

}  // namespace jetdesk
