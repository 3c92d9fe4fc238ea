/*
 * Adapts the USB library's Ex_ functions to UsbTransport one for one, passing arguments and
 * results through unchanged. The constructor hands the library the plotter ids from the
 * configuration.
 */
#include "link/WirebridgeTransport.h"

#include "config/PlotterUsbIds.h"

#include <wirebridge.h>

namespace jetdesk {

PlotterUsbIds PreferredPlotterIds(const std::filesystem::path& configPath) {
  // Reads the configuration on every call and falls back to the library's built-in vendor and
  // product pair.
  return LoadPlotterUsbIds(configPath)
      .value_or(PlotterUsbIds{WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID});
}

WirebridgeTransport::WirebridgeTransport(const std::filesystem::path& configPath) {
  // Without configured ids, a default PlotterUsbIds reaches the library, unlike
  // PreferredPlotterIds, which substitutes the built-in pair.
  const PlotterUsbIds ids = LoadPlotterUsbIds(configPath).value_or(PlotterUsbIds{});
  Ex_SetPlotterIds(ids.vendor, ids.product);
}

int32_t WirebridgeTransport::ReadData(int32_t pipe, uint8_t* buffer, int32_t length,
                                      int32_t timeoutMs) {
  return Ex_ReadData(pipe, buffer, length, timeoutMs);
}

int32_t WirebridgeTransport::WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                                       int32_t timeoutMs) {
  return Ex_WriteData(pipe, buffer, length, timeoutMs);
}

int32_t WirebridgeTransport::VenderScanOrPrint(int32_t ignored, int32_t announcedLength) {
  return Ex_Vender_ScanOrPrint(ignored, announcedLength);
}

int32_t WirebridgeTransport::VenderRead(uint8_t* value) {
  return Ex_Vender_Read(value);
}

}  // namespace jetdesk
