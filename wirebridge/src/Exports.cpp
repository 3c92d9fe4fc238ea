// The C face of the library: the five exports over one process-wide bridge.

#include <cstdlib>
#include <cstring>

#include "Bridge.h"
#include "LibusbBackend.h"
#include "wirebridge.h"

namespace wirebridge {
namespace {

constexpr const char* kCacheSwitch = "JETDESK_WIREBRIDGE_CACHE";

// The handle is kept open unless the switch says "0": a cached handle measured about
// twice as fast per raster packet as opening the device for every call.
BridgeOptions OptionsFromEnvironment() {
  BridgeOptions options;
  const char* cache = std::getenv(kCacheSwitch);
  options.keepOpen = cache == nullptr || std::strcmp(cache, "0") != 0;
  return options;
}

// Made at the first call and kept for the life of the process; the bridge closes any
// cached handle before the backend ends the libusb context.
Bridge& ProcessBridge() {
  static LibusbBackend backend(DeviceIdsFromEnvironment());
  static Bridge bridge(backend, OptionsFromEnvironment());
  return bridge;
}

}  // namespace
}  // namespace wirebridge

extern "C" {

int32_t Ex_ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) {
  return wirebridge::ProcessBridge().ReadData(pipe, buffer, length, timeoutMs);
}

int32_t Ex_WriteData(int32_t pipe, const uint8_t* buffer, int32_t length, int32_t timeoutMs) {
  return wirebridge::ProcessBridge().WriteData(pipe, buffer, length, timeoutMs);
}

int32_t Ex_Vender_ScanOrPrint(int32_t /*ignored*/, int32_t length) {
  return wirebridge::ProcessBridge().ScanOrPrint(length);
}

int32_t Ex_Vender_Read(uint8_t* value) {
  return wirebridge::ProcessBridge().VenderRead(value);
}

int32_t Ex_Vender_E2prom(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
  return wirebridge::kFailure;
}

int32_t Ex_SetPlotterIds(int32_t vendorId, int32_t productId) {
  return wirebridge::ProcessBridge().SetPlotterIds(vendorId, productId);
}

int32_t Ex_ListDevices(WirebridgeDevice* devices, int32_t capacity) {
  return wirebridge::ProcessBridge().ListDevices(devices, capacity);
}

}  // extern "C"

CWirebridge::CWirebridge() = default;

CWirebridge& CWirebridge::operator=(const CWirebridge& /*other*/) {
  return *this;
}
