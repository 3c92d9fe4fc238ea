#include "Bridge.h"

#include <algorithm>

namespace wirebridge {

namespace {

uint32_t EffectiveTimeout(int32_t timeoutMs) {
  return static_cast<uint32_t>(std::max<int32_t>(timeoutMs, kShortestTimeoutMs));
}

bool ValidBuffer(const uint8_t* buffer, int32_t length) {
  return length >= 0 && (buffer != nullptr || length == 0);
}

// Writes, announcements: the caller hears only "failed" or "not failed".
int32_t StatusResult(const TransferResult& result) {
  return result.status == TransferStatus::kFailed ? kFailure : kSuccess;
}

}  // namespace

ControlRequest AnnouncementRequest(int32_t announcedLength) {
  ControlRequest request;
  request.setup.request = kVendorRequest;
  request.setup.length = kAnnounceDataLength;
  if (announcedLength >= kSmallestSentAnnouncement) {
    const auto low16 = static_cast<uint16_t>(announcedLength);
    request.setup.requestType = kVendorToDevice;
    request.setup.index = kAnnounceSendIndex;
    request.data = {kAnnounceMarker,
                    kAnnounceMarker,
                    kAnnounceMarker,
                    static_cast<uint8_t>(low16 & 0xFF),
                    static_cast<uint8_t>(low16 >> 8),
                    0x00};
  } else {
    request.setup.requestType = kVendorToHost;
    request.setup.index = kAnnounceReceiveIndex;
  }
  return request;
}

ControlRequest ReadByteRequest() {
  ControlRequest request;
  request.setup.requestType = kVendorToHost;
  request.setup.request = kVendorRequest;
  request.setup.index = kReadByteIndex;
  request.setup.length = 1;
  return request;
}

Bridge::Bridge(UsbBackend& backend, BridgeOptions options) : backend_(backend), options_(options) {}

Bridge::~Bridge() {
  std::lock_guard lock(busLock_);
  backend_.Close();
}

// The common body: take the bus, open the plotter (unless a cached handle is still open),
// run one transfer, and close again unless the handle is to be kept. A failed transfer
// always drops the handle, so the next call starts from a fresh discovery.
template <typename Body>
TransferResult Bridge::Transfer(Body&& body) {
  std::unique_lock lock(busLock_, std::defer_lock);
  if (!lock.try_lock_for(options_.busWaitLimit)) return {};
  if (!backend_.IsOpen() && !backend_.Open()) return {};
  const TransferResult result = body();
  if (!options_.keepOpen || result.status == TransferStatus::kFailed) backend_.Close();
  return result;
}

int32_t Bridge::ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) {
  if (!ValidBuffer(buffer, length)) return kFailure;
  const TransferResult result = Transfer([&] {
    return backend_.Pipe(pipe, PipeDirection::kIn, buffer, length, EffectiveTimeout(timeoutMs));
  });
  return result.status == TransferStatus::kFailed ? kFailure : result.transferred;
}

int32_t Bridge::WriteData(int32_t pipe, const uint8_t* buffer, int32_t length, int32_t timeoutMs) {
  if (!ValidBuffer(buffer, length)) return kFailure;
  // The backend's transfer call is not const-correct; an OUT transfer only reads the data.
  auto* data = const_cast<uint8_t*>(buffer);
  return StatusResult(Transfer([&] {
    return backend_.Pipe(pipe, PipeDirection::kOut, data, length, EffectiveTimeout(timeoutMs));
  }));
}

int32_t Bridge::ScanOrPrint(int32_t announcedLength) {
  ControlRequest request = AnnouncementRequest(announcedLength);
  return StatusResult(Transfer(
      [&] { return backend_.Control(request.setup, request.data.data(), kAnnounceTimeoutMs); }));
}

// Unlike the other requests, a time-out or an empty answer is a failure here: the caller
// acts on the byte, and an unwritten byte must not pass for the controller's answer.
int32_t Bridge::VenderRead(uint8_t* value) {
  if (value == nullptr) return kFailure;
  ControlRequest request = ReadByteRequest();
  const TransferResult result = Transfer(
      [&] { return backend_.Control(request.setup, request.data.data(), kReadByteTimeoutMs); });
  if (result.status != TransferStatus::kDone || result.transferred < 1) return kFailure;
  *value = request.data[0];
  return kSuccess;
}

int32_t Bridge::SetPlotterIds(int32_t vendorId, int32_t productId) {
  constexpr int32_t kLargestId = 0xFFFF;
  if (vendorId < 0 || vendorId > kLargestId || productId < 0 || productId > kLargestId) {
    return kFailure;
  }
  std::unique_lock lock(busLock_, std::defer_lock);
  if (!lock.try_lock_for(options_.busWaitLimit)) return kFailure;
  backend_.PreferIds({static_cast<uint16_t>(vendorId), static_cast<uint16_t>(productId)});
  return kSuccess;
}

// The device held open is let go first: it is asked like any other, and the next transfer
// opens it again.
int32_t Bridge::ListDevices(WirebridgeDevice* devices, int32_t capacity) {
  if (capacity < 0 || (devices == nullptr && capacity > 0)) return kFailure;
  std::unique_lock lock(busLock_, std::defer_lock);
  if (!lock.try_lock_for(options_.busWaitLimit)) return kFailure;
  backend_.Close();
  return backend_.ListDevices(devices, capacity);
}

}  // namespace wirebridge
