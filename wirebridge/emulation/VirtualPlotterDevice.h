#pragma once
// The virtual plotter as the emulated USB device: the controller's requests and pipes,
// as libwirebridge sends them over usbdevfs, turned back into the UsbTransport calls the
// virtual plotter answers.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "EmulatedUsbDevice.h"
#include "sim/VirtualPlotter.h"

namespace wirebridge::emulation {

class VirtualPlotterDevice final : public UsbDeviceModel {
 public:
  // `plotter` is called on umockdev's worker thread, so it must answer at once: its reads
  // wait for nothing, and a slow raster pipe holds the write's URB, not the thread.
  explicit VirtualPlotterDevice(jetdesk::VirtualPlotter& plotter) : plotter_(plotter) {}

  int Control(const ControlSetup& setup, uint8_t* data) override;
  int BulkOut(int endpointIndex, const uint8_t* data, int length) override;
  int BulkIn(int endpointIndex, uint8_t* buffer, int length) override;
  std::optional<uint32_t> RetryInMs() override;
  void Unplugged() override;

 private:
  // A short transfer was announced; its length is the next transfer's.
  void AnnounceShortTransfer(int length);
  // Hands `length` bytes to the plotter; the URB's result: `urbLength`, kNothingYet while the
  // plotter holds the write, -EPIPE when it refused it.
  int Take(int endpointIndex, const uint8_t* data, int length, int urbLength);

  // A write the plotter has taken and holds for a while (a slow pipe): asked again, it
  // finishes once the time has passed.
  struct HeldWrite {
    std::chrono::steady_clock::time_point until;  // when it finishes
    int length = 0;                               // bytes of the URB, reported then
  };

  jetdesk::VirtualPlotter& plotter_;
  std::optional<HeldWrite> held_;  // the raster write being held, if any
  bool shortAnnounced_ = false;    // a short announcement waits for its transfer
  size_t announcedBytes_ = 0;      // length of the long transfer announced, bytes; 0: none
  std::vector<uint8_t> gathered_;  // its bytes so far: libusb splits it into several URBs
};

}  // namespace wirebridge::emulation
