#pragma once
// A tiny plotter controller behind usbdevfs, emulated with umockdev: a model of the
// emulated device that records what the library sent and returns canned replies.

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "EmulatedUsbDevice.h"

namespace wirebridge::testing {

// Endpoints of interface 0 in descriptor order; the library addresses them by index.
inline constexpr uint8_t kReplyEndpoint = emulation::kEndpointAddresses[0];    // bulk IN
inline constexpr uint8_t kCommandEndpoint = emulation::kEndpointAddresses[1];  // bulk OUT
inline constexpr uint8_t kRasterEndpoint = emulation::kEndpointAddresses[3];   // bulk OUT

struct RecordedSetup {
  uint8_t requestType = 0;    // bmRequestType
  uint8_t request = 0;        // bRequest
  uint16_t value = 0;         // wValue
  uint16_t index = 0;         // wIndex
  uint16_t length = 0;        // wLength
  std::vector<uint8_t> sent;  // data stage of a host-to-device request
};

class FakeController final : public emulation::UsbDeviceModel {
 public:
  // At `deviceNumber` on the emulated bus, with the plotter's shape.
  explicit FakeController(uint8_t deviceNumber = emulation::kFirstDeviceNumber);
  ~FakeController() override;
  FakeController(const FakeController&) = delete;
  FakeController& operator=(const FakeController&) = delete;

  // Adds the plotter to the testbed under /dev/bus/usb/001/<devnum> and attaches this
  // controller to it. Returns its sysfs path.
  std::string Plug(UMockdevTestbed* testbed, uint16_t vendor, uint16_t product);
  void Unplug(UMockdevTestbed* testbed);

  // Test side; all thread-safe.
  void Reset();
  void QueueReply(uint8_t endpoint, std::vector<uint8_t> bytes);
  void SetStalled(uint8_t endpoint, bool stalled);  // 0 stalls control requests
  void SetControlAnswer(std::vector<uint8_t> bytes);
  std::vector<RecordedSetup> Setups();
  std::vector<uint8_t> Written(uint8_t endpoint);  // all bytes sent there, in order
  int MaxUrbsInFlight();
  int MaxClaims();
  int Discards();
  emulation::UsbTraffic Traffic();

 private:
  int Control(const emulation::ControlSetup& setup, uint8_t* data) override;
  int BulkOut(int endpointIndex, const uint8_t* data, int length) override;
  int BulkIn(int endpointIndex, uint8_t* buffer, int length) override;

  emulation::EmulatedUsbDevice device_;
  std::mutex mutex_;                                             // guards everything below
  std::map<uint8_t, std::deque<std::vector<uint8_t>>> replies_;  // by endpoint address
  std::map<uint8_t, std::vector<uint8_t>> written_;              // by endpoint address
  std::set<uint8_t> stalled_;           // endpoint addresses; 0: control requests
  std::vector<uint8_t> controlAnswer_;  // data stage of every device-to-host request
  std::vector<RecordedSetup> setups_;   // every control request, in order
};

}  // namespace wirebridge::testing
