#pragma once
// A USB device that is not the plotter, plugged beside it to show that the search leaves
// it alone: either a device of another shape (a mass-storage interface with two pipes) or
// one of the plotter's shape that never answers. Each counts what the host asked of it.

#include <umockdev.h>

#include <cstdint>
#include <string>

#include "EmulatedUsbDevice.h"

namespace wirebridge::emulation {

enum class DecoyKind {
  kOtherShape,  // interface 0 is mass storage with a bulk IN and a bulk OUT pipe; it refuses
                // control requests
  kSilent,      // the plotter's shape; control requests and reads never end, writes are
                // taken
};

class DecoyDevice final : public UsbDeviceModel {
 public:
  DecoyDevice(DecoyKind kind, uint8_t deviceNumber);

  // Adds the device, with the ids of its kind, to the testbed; its sysfs path.
  std::string Plug(UMockdevTestbed* testbed);
  void Unplug(UMockdevTestbed* testbed);

  DecoyKind Kind() const { return kind_; }
  uint16_t Vendor() const;   // idVendor
  uint16_t Product() const;  // idProduct
  // "other shape" or "silent".
  const char* Description() const;
  // What the host asked of it since it was made; thread-safe.
  UsbTraffic Traffic() { return device_.Traffic(); }

 private:
  int Control(const ControlSetup& setup, uint8_t* data) override;
  int BulkOut(int endpointIndex, const uint8_t* data, int length) override;
  int BulkIn(int endpointIndex, uint8_t* buffer, int length) override;

  const DecoyKind kind_;
  EmulatedUsbDevice device_;
};

}  // namespace wirebridge::emulation
