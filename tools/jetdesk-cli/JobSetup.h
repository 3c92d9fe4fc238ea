#pragma once
// Job preparation shared by the commands that print: the job loaded and rasterised in a
// document, and the virtual plotter set up for it.

#include <string>

#include "document/COrvixD4ServerDoc.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk::cli {

// Loads `file` into the job slot of `document` at `startCm` (centimetres along the paper)
// and rasterises it; false, reported on stderr, when it cannot be prepared.
bool PrepareJob(COrvixD4ServerDoc& document, const std::string& file, float startCm);

// The virtual plotter's options for the job prepared in `document`, playing `faults`
// ("kind=value,..."); false, reported on stderr, when the faults do not parse.
bool VirtualPlotterOptionsFor(const COrvixD4ServerDoc& document, const std::string& faults,
                              VirtualPlotterOptions& options);

}  // namespace jetdesk::cli
