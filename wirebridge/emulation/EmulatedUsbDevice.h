#pragma once
// A USB device behind usbdevfs, emulated with umockdev: it answers the requests libusb
// makes on the device node (capabilities, claims, URB submit, reap and discard) and hands
// every transfer to a model of the device. The handler runs on umockdev's worker thread
// and never blocks, so the model must answer at once; a transfer the model finishes later
// (a slow pipe) is finished by the device's own timer.

#include <umockdev.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Umockdev.h"

namespace wirebridge::emulation {

// Endpoints of the plotter's interface 0 in descriptor order; the library addresses them by
// index.
inline constexpr std::array<uint8_t, 4> kEndpointAddresses = {
    0x81,  // index 0, bulk IN: replies
    0x02,  // index 1, bulk OUT: commands
    0x85,  // index 2, bulk IN: unused
    0x06,  // index 3, bulk OUT: raster
};

inline constexpr uint8_t kVendorSpecificClass = 0xFF;  // bInterfaceClass of the plotter
inline constexpr uint8_t kFirstDeviceNumber = 2;       // 1 is the root hub's

// Where the device sits on emulated bus 1 and what its descriptors say: one configuration
// with interface 0, whose endpoints are all bulk. The defaults are the plotter's.
struct EmulatedUsbShape {
  uint8_t deviceNumber = kFirstDeviceNumber;      // devnum on bus 1, 2 ... 127; its node is
                                                  // /dev/bus/usb/001/<devnum>
  uint8_t interfaceClass = kVendorSpecificClass;  // bInterfaceClass of interface 0
  std::vector<uint8_t> endpointAddresses{kEndpointAddresses.begin(),
                                         kEndpointAddresses.end()};  // in descriptor order;
                                                                     // bit 7 set: IN
};

// What the host asked of the device, counted as the requests arrive (a transfer the model
// is asked again about counts once).
struct UsbTraffic {
  int ioctls = 0;            // requests on the device node, of any kind; 0: never used
  int controlRequests = 0;   // control transfers submitted
  int writes = 0;            // host-to-device transfers submitted: bulk OUT and control OUT
  int64_t bytesWritten = 0;  // bytes those carried, data stages only
};

// The setup packet of a control transfer.
struct ControlSetup {
  uint8_t requestType = 0;  // bmRequestType; bit 7 set: device to host
  uint8_t request = 0;      // bRequest
  uint16_t value = 0;       // wValue
  uint16_t index = 0;       // wIndex
  uint16_t length = 0;      // wLength, bytes of the data stage
};

// A transfer (control or bulk) the device has not finished yet: it stays in flight until the
// host cancels it or the device is asked again (at the next request of the host, or when
// the model's RetryInMs has passed).
inline constexpr int kNothingYet = -EAGAIN;

// What the emulated device does with each transfer. Every call comes from umockdev's
// worker thread, one at a time, and must return promptly. A negative result is the URB's
// status (-EPIPE: stalled).
class UsbDeviceModel {
 public:
  virtual ~UsbDeviceModel() = default;
  // `data` holds setup.length bytes: what the host sent, or room for the answer. Returns
  // the bytes of the data stage transferred, or kNothingYet.
  virtual int Control(const ControlSetup& setup, uint8_t* data) = 0;
  // Returns the bytes taken from `data`, or kNothingYet.
  virtual int BulkOut(int endpointIndex, const uint8_t* data, int length) = 0;
  // Returns the bytes put in `buffer`, or kNothingYet.
  virtual int BulkIn(int endpointIndex, uint8_t* buffer, int length) = 0;
  // How soon a transfer answered kNothingYet is to be asked again without waiting for the
  // host, ms; nullopt when only the host's next request can change its answer.
  virtual std::optional<uint32_t> RetryInMs() { return std::nullopt; }
  // The device was pulled out: whatever transfer was under way is gone.
  virtual void Unplugged() {}
};

// Loads umockdev (LoadUmockdev) when it is made; without it the device cannot be plugged.
class EmulatedUsbDevice {
 public:
  explicit EmulatedUsbDevice(UsbDeviceModel& model, EmulatedUsbShape shape = {});
  ~EmulatedUsbDevice();
  EmulatedUsbDevice(const EmulatedUsbDevice&) = delete;
  EmulatedUsbDevice& operator=(const EmulatedUsbDevice&) = delete;

  // Adds the device to the testbed under its node (an "add" event) and attaches the handler
  // to it. Returns its sysfs path; empty when umockdev could not be loaded. Devices of
  // other device numbers may be in the same testbed at the same time.
  std::string Plug(UMockdevTestbed* testbed, uint16_t vendor, uint16_t product);
  // Like a device pulled from the port: a "remove" event, the node goes, transfers in
  // flight end and handles still open fail with ENODEV.
  void Unplug(UMockdevTestbed* testbed);

  // Statistics since the last ResetStatistics; all thread-safe.
  void ResetStatistics();
  int MaxUrbsInFlight();
  int MaxClaims();
  int Discards();
  UsbTraffic Traffic();

 private:
  struct Urb;
  static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
  void Handle(UMockdevIoctlClient* client);
  void Submit(UMockdevIoctlClient* client);
  void Reap(UMockdevIoctlClient* client);
  void Discard(UMockdevIoctlClient* client);
  void RetryWaiting();
  bool Run(Urb& urb);
  bool RunControl(Urb& urb);
  bool RunBulk(Urb& urb);
  void Finish(Urb* urb, int status, int actualLength);
  void SignalCompletions();
  void ScheduleRetry();
  void RetryWhenDue();
  void DropUrbs();
  void CloseFifo();
  void CountSubmitted(const Urb& urb);

  UsbDeviceModel& model_;
  const EmulatedUsbShape shape_;
  const std::string deviceNode_;             // /dev/bus/usb/001/<devnum>
  const std::string sysfsName_;              // "1-<port>", one port per device number
  const UmockdevCalls* umockdev_ = nullptr;  // the loaded calls; nullptr: not loadable
  std::mutex mutex_;                 // guards everything below and serialises the model's calls
  std::condition_variable retryCv_;  // wakes the retry thread: a new time or the end
  std::optional<std::chrono::steady_clock::time_point> retryAt_;  // when to ask again
  bool stopping_ = false;                                         // the retry thread ends
  std::thread retryThread_;  // asks the model again when its RetryInMs has passed
  UMockdevIoctlBase* handler_ = nullptr;
  std::string syspath_;
  std::string fifoPath_;
  int fifoRead_ = -1;  // our ends of the FIFO standing in for the device node
  int fifoWrite_ = -1;
  std::deque<Urb*> waiting_;   // submitted, not yet answered (IN with nothing yet)
  std::deque<Urb*> finished_;  // answered, to be reaped
  int inFlight_ = 0;           // URBs submitted and not reaped
  int maxInFlight_ = 0;        // most URBs in flight at once
  int claims_ = 0;             // interface claims held
  int maxClaims_ = 0;          // most claims held at once
  int discards_ = 0;           // URBs the host cancelled
  UsbTraffic traffic_;         // what the host asked
  bool attached_ = false;      // the ioctl handler is on the device node
  bool unplugged_ = false;     // every request fails as on a vanished device
};

}  // namespace wirebridge::emulation
