#pragma once
// A tiny plotter controller behind usbdevfs, emulated with umockdev: it answers the
// requests libusb makes on the device node, records what the library sent and returns
// canned replies. Its handler runs on umockdev's worker thread and never blocks.

#include <umockdev.h>

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace wirebridge::testing {

// Endpoints of interface 0 in descriptor order; the library addresses them by index.
inline constexpr uint8_t kReplyEndpoint = 0x81;    // index 0, bulk IN
inline constexpr uint8_t kCommandEndpoint = 0x02;  // index 1, bulk OUT
inline constexpr uint8_t kSpareEndpoint = 0x85;    // index 2, bulk IN, unused
inline constexpr uint8_t kRasterEndpoint = 0x06;   // index 3, bulk OUT

struct RecordedSetup {
  uint8_t requestType = 0;    // bmRequestType
  uint8_t request = 0;        // bRequest
  uint16_t value = 0;         // wValue
  uint16_t index = 0;         // wIndex
  uint16_t length = 0;        // wLength
  std::vector<uint8_t> sent;  // data stage of a host-to-device request
};

class FakeController {
 public:
  FakeController();
  ~FakeController();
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

 private:
  struct Urb;
  static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
  void Handle(UMockdevIoctlClient* client);
  void Submit(UMockdevIoctlClient* client);
  void Reap(UMockdevIoctlClient* client);
  void Discard(UMockdevIoctlClient* client);
  bool RunControl(Urb& urb);
  bool RunBulk(Urb& urb);
  void Finish(Urb* urb, int status, int actualLength);
  void SignalCompletions();

  std::mutex mutex_;
  UMockdevIoctlBase* handler_ = nullptr;
  std::string syspath_;
  std::string fifoPath_;
  int fifoRead_ = -1;  // our ends of the FIFO standing in for the device node
  int fifoWrite_ = -1;
  std::deque<Urb*> waiting_;   // submitted, not yet answered (IN without reply)
  std::deque<Urb*> finished_;  // answered, to be reaped
  std::map<uint8_t, std::deque<std::vector<uint8_t>>> replies_;
  std::map<uint8_t, std::vector<uint8_t>> written_;
  std::set<uint8_t> stalled_;
  std::vector<uint8_t> controlAnswer_;
  std::vector<RecordedSetup> setups_;
  int inFlight_ = 0;
  int maxInFlight_ = 0;
  int claims_ = 0;
  int maxClaims_ = 0;
  int discards_ = 0;
  bool attached_ = false;   // the ioctl handler is on the device node
  bool unplugged_ = false;  // every request fails as on a vanished device
};

}  // namespace wirebridge::testing
