#pragma once
// Job preparation shared by the commands that render or print: the job loaded and
// rasterised in a document, and the virtual plotter set up for it.

#include <string>

#include "Commands.h"
#include "document/COrvixD4ServerDoc.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk::cli {

// Loads `file` into the job slot of `document` at `startCm` (centimetres along the paper)
// and rasterises it, with the leader time of `options` when one is given; false, reported
// on stderr, when it cannot be prepared.
bool PrepareJob(COrvixD4ServerDoc& document, const GlobalOptions& options,
                const std::string& file, float startCm);

// A drawing without strokes has no frames at all, not even the leader.
bool NothingToPrint(const COrvixD4ServerDoc& document);

// The virtual plotter's options for the job prepared in `document`, playing `faults`
// ("kind=value,..."); the printed rows are held only when `keepPaper` (a picture is
// wanted). False, reported on stderr, when the faults do not parse.
bool VirtualPlotterOptionsFor(const COrvixD4ServerDoc& document, const std::string& faults,
                              bool keepPaper, VirtualPlotterOptions& options);

// Makes `document` print the leader time of `options` instead of the time now, when one is
// given; false, reported on stderr, when it is not "YYYY-MM-DD HH:MM".
bool ApplyLeaderTime(COrvixD4ServerDoc& document, const GlobalOptions& options);

}  // namespace jetdesk::cli
