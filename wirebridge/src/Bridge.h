#pragma once
// The portable core of the library: one lock for the whole process, the common body of a
// transfer, the vendor request layouts and the mapping of outcomes to the C results.

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "UsbBackend.h"
#include "wirebridge.h"

namespace wirebridge {

inline constexpr int32_t kFailure = -1;  // the C result of every failed call
inline constexpr int32_t kSuccess = 0;

// Vendor requests of the controller.
inline constexpr uint8_t kVendorRequest = 0x0C;            // bRequest of all of them
inline constexpr uint8_t kVendorToDevice = 0x40;           // vendor, device, host to device
inline constexpr uint8_t kVendorToHost = 0xC0;             // vendor, device, device to host
inline constexpr uint16_t kAnnounceSendIndex = 0x0471;     // wIndex: length sent to device
inline constexpr uint16_t kReadByteIndex = 0x0472;         // wIndex: read one byte
inline constexpr uint16_t kAnnounceReceiveIndex = 0x0473;  // wIndex: short announcement
inline constexpr int32_t kSmallestSentAnnouncement = 17;   // bytes; shorter ones are read
inline constexpr uint16_t kAnnounceDataLength = 6;         // bytes of both announcement forms
inline constexpr uint8_t kAnnounceMarker = 0xFF;           // first three bytes of a sent one
inline constexpr uint32_t kAnnounceTimeoutMs = 1000;       // ms
inline constexpr uint32_t kReadByteTimeoutMs = 500;        // ms
inline constexpr uint32_t kShortestTimeoutMs = 1;          // ms; libusb reads 0 as "forever"

inline constexpr std::chrono::milliseconds kBusWaitLimit{WIREBRIDGE_BUS_WAIT_MS};

// A control transfer as the controller expects it: the setup packet and its data stage.
struct ControlRequest {
  SetupPacket setup;
  std::array<uint8_t, kAnnounceDataLength> data{};  // first setup.length bytes are used
};

// The length announcement for a bulk transfer of `announcedLength` bytes.
ControlRequest AnnouncementRequest(int32_t announcedLength);
// The one-byte vendor read (the controller's presence probe).
ControlRequest ReadByteRequest();

struct BridgeOptions {
  std::chrono::milliseconds busWaitLimit = kBusWaitLimit;  // longest wait for the bus lock
  bool keepOpen = false;  // cache the device between calls (dropped after a failure)
};

// Serialises every transfer on one lock and runs it on the backend. The functions mirror
// the C exports and return their results.
class Bridge {
 public:
  Bridge(UsbBackend& backend, BridgeOptions options);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;
  ~Bridge();

  int32_t ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs);
  int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length, int32_t timeoutMs);
  int32_t ScanOrPrint(int32_t announcedLength);
  int32_t VenderRead(uint8_t* value);
  int32_t SetPlotterIds(int32_t vendorId, int32_t productId);
  int32_t ListDevices(WirebridgeDevice* devices, int32_t capacity);

 private:
  template <typename Body>
  TransferResult Transfer(Body&& body);

  UsbBackend& backend_;
  BridgeOptions options_;
  std::timed_mutex busLock_;  // held for the whole of one transfer, open to close
};

}  // namespace wirebridge
