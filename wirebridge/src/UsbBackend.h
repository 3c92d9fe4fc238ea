#pragma once
// The private seam between the portable core and one operating system's USB stack. A
// backend finds and opens the plotter and moves the bytes of one transfer; the core owns
// the lock, the request layouts and what the caller is told.

#include <cstdint>

#include "wirebridge.h"

namespace wirebridge {

// The USB ids a device carries.
struct DeviceIds {
  uint16_t vendor = 0;   // idVendor
  uint16_t product = 0;  // idProduct

  bool operator==(const DeviceIds&) const = default;
};

enum class TransferStatus {
  kDone,      // the transfer completed (possibly short)
  kTimedOut,  // the time-out expired and the transfer was cancelled
  kFailed,    // anything else: no device, bad pipe, stall, transport error
};

struct TransferResult {
  TransferStatus status = TransferStatus::kFailed;
  int32_t transferred = 0;  // bytes moved before completion or cancellation
};

enum class PipeDirection { kIn, kOut };

// The eight bytes that open every control transfer, in host order.
struct SetupPacket {
  uint8_t requestType = 0;  // bmRequestType: direction, type and recipient bits
  uint8_t request = 0;      // bRequest
  uint16_t value = 0;       // wValue
  uint16_t index = 0;       // wIndex
  uint16_t length = 0;      // wLength: bytes of the data stage
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  // Finds the plotter, opens it and claims interface 0. Returns false (holding nothing)
  // when no device can be opened and claimed.
  virtual bool Open() = 0;
  // The ids the configuration names, preferred from the next Open on.
  virtual void PreferIds(DeviceIds /*ids*/) {}
  // Describes every device into the first `capacity` of `devices` (see Ex_ListDevices) and
  // returns how many there are; -1 when they cannot be listed. Called with nothing open.
  virtual int32_t ListDevices(WirebridgeDevice* /*devices*/, int32_t /*capacity*/) { return -1; }
  // Releases the interface and closes the device; harmless when nothing is open.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // One bulk or interrupt transfer on the endpoint with index `pipe` of interface 0,
  // alternate setting 0, which must run in `direction`. `timeoutMs` is at least 1.
  virtual TransferResult Pipe(int32_t pipe, PipeDirection direction, uint8_t* data, int32_t length,
                              uint32_t timeoutMs) = 0;
  // One control transfer; `data` holds setup.length bytes. `timeoutMs` is at least 1.
  virtual TransferResult Control(const SetupPacket& setup, uint8_t* data, uint32_t timeoutMs) = 0;
};

}  // namespace wirebridge
