#pragma once
// Printing an interrupted job again from where the plotter stopped accepting it.
//
// A job starting at a position prints its drawing cut at that position, in bands of the
// job's band height from the cut on; the plotter accepts them in order. Restarting at the
// start position plus the accepted bands' height therefore prints the first band not
// accepted first.

#include <cstdint>
#include <optional>

#include "journal/JobRecord.h"

namespace jetdesk {

// Start position, centimetres, that prints again from the first band not accepted, for a
// job started at `startCm` with bands `bandHeightUnits` plot units high of which
// `bandsAccepted` were accepted. The queue keeps a start position to the hundredth of a
// centimetre, so the position is rounded down to one: a resumed job repeats at most a
// tenth of a millimetre and never leaves a gap. `startCm` itself when no band was accepted.
float ResumeStartCm(float startCm, int32_t bandHeightUnits, int32_t bandsAccepted);

// ResumeStartCm for a job of the journal; nothing when there is nothing to resume: every
// band was accepted, or the band height was not recorded.
std::optional<float> ResumeStartCm(const JobRow& job);

// True when the job's file is still the one it printed: the same size, modification time
// and content. Size and time are compared first, so a changed file is told without reading
// it.
bool FileStillAsRecorded(const JobStart& job);

}  // namespace jetdesk
