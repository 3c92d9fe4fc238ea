#pragma once
// The plotter finder over the USB library: lists every device through Ex_ListDevices and
// takes the first, by bus and device number, that answered the presence request with '!'.

#include <cstdint>

#include "PlotterFinder.h"
#include "wirebridge.h"

namespace jetdesk::drivekit {

// The library's listing call, or one standing in for it.
using ListDevicesCall = int32_t (*)(WirebridgeDevice* devices, int32_t capacity);

class WirebridgePlotterFinder final : public PlotterFinder {
 public:
  explicit WirebridgePlotterFinder(ListDevicesCall listDevices = Ex_ListDevices)
      : listDevices_(listDevices) {}

  // Not listed when the call fails, or when the devices keep changing under it.
  PlotterSearch FindPlotter() override;

 private:
  ListDevicesCall listDevices_;
};

}  // namespace jetdesk::drivekit
