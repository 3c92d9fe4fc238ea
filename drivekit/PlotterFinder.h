#pragma once
// Finding the plotter attached to the computer, behind an interface so that the installer
// can be tested without a USB bus. Only a process that may open the device can ask it
// whether it is a plotter; before the rule exists, that is root.

#include <optional>

#include "FoundPlotter.h"

namespace jetdesk::drivekit {

// What a search of the USB bus came to.
struct PlotterSearch {
  bool listed = false;                  // whether the USB devices could be listed at all
  std::optional<FoundPlotter> plotter;  // the first device that answered as a plotter
};

class PlotterFinder {
 public:
  virtual ~PlotterFinder() = default;
  // Lists the USB devices and takes the first that answered the presence request.
  virtual PlotterSearch FindPlotter() = 0;
};

}  // namespace jetdesk::drivekit
