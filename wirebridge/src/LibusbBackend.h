#pragma once
// The backend on libusb-1.0 (Linux usbfs underneath).

#include <libusb.h>

#include <cstdint>
#include <vector>

#include "UsbBackend.h"

namespace wirebridge {

// The USB ids a device must carry to be taken for the plotter.
struct DeviceIds {
  uint16_t vendor = 0;   // idVendor
  uint16_t product = 0;  // idProduct
};

// The built-in ids, or those of JETDESK_WIREBRIDGE_DEVICE=vvvv:pppp when it parses.
DeviceIds DeviceIdsFromEnvironment();

class LibusbBackend final : public UsbBackend {
 public:
  explicit LibusbBackend(DeviceIds ids);
  LibusbBackend(const LibusbBackend&) = delete;
  LibusbBackend& operator=(const LibusbBackend&) = delete;
  ~LibusbBackend() override;

  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return handle_ != nullptr; }
  TransferResult Pipe(int32_t pipe, PipeDirection direction, uint8_t* data, int32_t length,
                      uint32_t timeoutMs) override;
  TransferResult Control(const SetupPacket& setup, uint8_t* data, uint32_t timeoutMs) override;

 private:
  struct Endpoint {
    uint8_t address = 0;     // bEndpointAddress; bit 7 set for IN
    uint8_t attributes = 0;  // bmAttributes; low two bits are the transfer type
  };

  bool EnsureContext();
  bool IsPlotter(libusb_device* device) const;
  bool TryOpen(libusb_device* device);
  bool ReadEndpoints(libusb_device* device);

  DeviceIds ids_;
  libusb_context* context_ = nullptr;       // one per process, made at the first Open
  libusb_device_handle* handle_ = nullptr;  // open device with interface 0 claimed, or null
  std::vector<Endpoint> endpoints_;         // interface 0, alternate setting 0, in order
};

}  // namespace wirebridge
