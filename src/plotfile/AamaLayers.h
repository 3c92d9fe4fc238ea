#pragma once
// What the numbered layers of garment pattern files (the AAMA and ASTM conventions)
// mean on paper, and which layers a user has left out.

#include <string_view>

#include "plotfile/DxfOptions.h"

namespace jetdesk {

// Which convention a DXF file follows; only pattern files give layers a meaning.
enum class DxfConvention {
  kPlain,  // any other DXF: every layer is drawn as it is
  kAama,   // AAMA pattern file
  kAstm,   // ASTM D6673 pattern file
};

// How the entities of one layer print.
struct LayerStyle {
  bool drawn = true;        // printed at all
  bool dashed = false;      // drawn as dashes (mirror and sew lines)
  bool drillMarks = false;  // its points are drill holes, drawn as a circle with a cross
};

// The style of `layer` in a file of `convention`, with the user's choices applied.
LayerStyle StyleOfLayer(std::string_view layer, DxfConvention convention,
                        const DxfOptions& options);

// Whether `layer` is one of the comma-separated names of `leftOutLayers` (spaces around
// a name and letter case do not matter).
bool IsLayerLeftOut(std::string_view layer, std::string_view leftOutLayers);

}  // namespace jetdesk
