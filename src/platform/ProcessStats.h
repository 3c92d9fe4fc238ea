#pragma once
// Figures about the running process, for reports of long jobs.

#include <cstdint>

namespace jetdesk {

// Largest resident memory the process has had so far, bytes; 0 when unknown.
uint64_t PeakResidentBytes();

}  // namespace jetdesk
