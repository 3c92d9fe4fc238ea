#pragma once
// The unit a DXF file's coordinates are in.

#include <string>

#include "plotfile/DxfEntities.h"

namespace jetdesk {

// Sets drawing.summary.mmPerUnit and unitName from, in this order, a pattern file's
// "Units:" text (METRIC or ENGLISH, any case), $INSUNITS, $MEASUREMENT; millimetres when
// nothing says. Returns false, with `error` set for the user, for a unit it does not know.
bool ResolveDxfUnits(DxfDrawing& drawing, std::string& error);

}  // namespace jetdesk
