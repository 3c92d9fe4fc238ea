#pragma once
// The run of the print thread: the one quit flag that every wait of the print path
// tests (the link's exchanges and device waits, the pauses between raster packets, the
// thread's own loops and its questions to the operator) and that the owner sets to
// close. One flag, so that closing can never leave a wait testing another one.

#include <atomic>

namespace jetdesk {

struct PrintRun {
  std::atomic<bool> quit{false};  // the program is closing: every wait ends at once
};

}  // namespace jetdesk
