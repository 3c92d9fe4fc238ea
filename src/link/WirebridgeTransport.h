#pragma once
// The plotter link over the real USB library, libwirebridge.so.

#include <filesystem>

#include "config/PlotterUsbIds.h"
#include "link/UsbTransport.h"

namespace jetdesk {

// The USB ids of the plotter the library looks for first: those `configPath` names
// ([USB]), else its built-in pair.
PlotterUsbIds PreferredPlotterIds(const std::filesystem::path& configPath);

class WirebridgeTransport final : public UsbTransport {
 public:
  // Hands the plotter's USB ids named in `configPath` ([USB]) to the library, or tells it
  // that none are named.
  explicit WirebridgeTransport(const std::filesystem::path& configPath);

  int32_t ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) override;
  int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                    int32_t timeoutMs) override;
  int32_t VenderScanOrPrint(int32_t ignored, int32_t announcedLength) override;
  int32_t VenderRead(uint8_t* value) override;
};

}  // namespace jetdesk
