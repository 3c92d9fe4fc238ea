#pragma once
// The virtual plotter as the emulated USB device: the controller's requests and pipes,
// as libwirebridge sends them over usbdevfs, turned back into the UsbTransport calls the
// virtual plotter answers.

#include <cstdint>
#include <vector>

#include "EmulatedUsbDevice.h"
#include "link/UsbTransport.h"

namespace wirebridge::emulation {

class VirtualPlotterDevice final : public UsbDeviceModel {
 public:
  // `plotter` must answer at once (a pause only from its fault plan): it is called on
  // umockdev's worker thread.
  explicit VirtualPlotterDevice(jetdesk::UsbTransport& plotter) : plotter_(plotter) {}

  int Control(const ControlSetup& setup, uint8_t* data) override;
  int BulkOut(int endpointIndex, const uint8_t* data, int length) override;
  int BulkIn(int endpointIndex, uint8_t* buffer, int length) override;

 private:
  // A short transfer was announced; its length is the next transfer's.
  void AnnounceShortTransfer(int length);

  jetdesk::UsbTransport& plotter_;
  bool shortAnnounced_ = false;    // a short announcement waits for its transfer
  size_t announcedBytes_ = 0;      // length of the long transfer announced, bytes; 0: none
  std::vector<uint8_t> gathered_;  // its bytes so far: libusb splits it into several URBs
};

}  // namespace wirebridge::emulation
