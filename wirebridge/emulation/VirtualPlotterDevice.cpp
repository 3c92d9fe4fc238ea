#include "VirtualPlotterDevice.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace wirebridge::emulation {

namespace {

// The controller's vendor requests.
constexpr uint8_t kVendorOut = 0x40;              // bmRequestType, host to device
constexpr uint8_t kVendorIn = 0xC0;               // bmRequestType, device to host
constexpr uint8_t kVendorRequest = 0x0C;          // bRequest of all of them
constexpr uint16_t kAnnounceLongIndex = 0x0471;   // wIndex: a transfer of 17 bytes or more
constexpr uint16_t kPresenceIndex = 0x0472;       // wIndex: read the presence byte
constexpr uint16_t kAnnounceShortIndex = 0x0473;  // wIndex: a transfer of 16 bytes or less
constexpr uint16_t kAnnounceBytes = 6;            // data stage of an announcement, bytes
constexpr int kLongestShortTransfer = 16;         // bytes
constexpr uint8_t kAnnounceMarker = 0xFF;         // first three bytes of a long announcement

}  // namespace

int VirtualPlotterDevice::Control(const ControlSetup& setup, uint8_t* data) {
  if (setup.request != kVendorRequest) return -EPIPE;
  if (setup.requestType == kVendorOut && setup.index == kAnnounceLongIndex &&
      setup.length == kAnnounceBytes) {
    if (data[0] != kAnnounceMarker || data[1] != kAnnounceMarker || data[2] != kAnnounceMarker)
      return -EPIPE;
    shortAnnounced_ = false;
    const int32_t length = data[3] | data[4] << 8 | data[5] << 16;
    announcedBytes_ = static_cast<size_t>(length);
    gathered_.clear();
    return plotter_.VenderScanOrPrint(0, length) == 0 ? kAnnounceBytes : -EPIPE;
  }
  if (setup.requestType == kVendorIn && setup.index == kAnnounceShortIndex &&
      setup.length == kAnnounceBytes) {
    // The length itself does not travel: the controller learns it from the transfer.
    shortAnnounced_ = true;
    announcedBytes_ = 0;
    std::fill_n(data, kAnnounceBytes, 0);
    return kAnnounceBytes;
  }
  if (setup.requestType == kVendorIn && setup.index == kPresenceIndex && setup.length == 1) {
    uint8_t value = 0;
    if (plotter_.VenderRead(&value) != 0) return -EPIPE;
    data[0] = value;
    return 1;
  }
  return -EPIPE;
}

void VirtualPlotterDevice::AnnounceShortTransfer(int length) {
  if (!shortAnnounced_) return;
  shortAnnounced_ = false;
  plotter_.VenderScanOrPrint(0, std::min(length, kLongestShortTransfer));
}

int VirtualPlotterDevice::BulkOut(int endpointIndex, const uint8_t* data, int length) {
  if (endpointIndex != jetdesk::kCommandPipe && endpointIndex != jetdesk::kRasterPipe)
    return -EPIPE;
  if (held_ && endpointIndex == jetdesk::kRasterPipe) {
    // The held write asked again: done once its time has passed.
    if (std::chrono::steady_clock::now() < held_->until) return kNothingYet;
    const int done = held_->length;
    held_.reset();
    return done;
  }
  AnnounceShortTransfer(length);
  if (announcedBytes_ > 0) {
    // The plotter takes the announced transfer whole, once its last piece is here.
    gathered_.insert(gathered_.end(), data, data + length);
    if (gathered_.size() < announcedBytes_) return length;
    const int result =
        Take(endpointIndex, gathered_.data(), static_cast<int>(gathered_.size()), length);
    announcedBytes_ = 0;
    gathered_.clear();
    return result;
  }
  return Take(endpointIndex, data, length, length);
}

int VirtualPlotterDevice::Take(int endpointIndex, const uint8_t* data, int length, int urbLength) {
  uint32_t holdMs = 0;
  if (plotter_.TakeWrite(endpointIndex, data, length, holdMs) != 0) return -EPIPE;
  if (holdMs == 0) return urbLength;
  held_ =
      HeldWrite{std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs), urbLength};
  return kNothingYet;
}

void VirtualPlotterDevice::Unplugged() {
  held_.reset();
  shortAnnounced_ = false;
  announcedBytes_ = 0;
  gathered_.clear();
}

std::optional<uint32_t> VirtualPlotterDevice::RetryInMs() {
  if (!held_) return std::nullopt;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      held_->until - std::chrono::steady_clock::now());
  return static_cast<uint32_t>(std::max<int64_t>(left.count(), 0));
}

int VirtualPlotterDevice::BulkIn(int endpointIndex, uint8_t* buffer, int length) {
  if (endpointIndex != jetdesk::kReplyPipe) return -EPIPE;
  AnnounceShortTransfer(length);
  announcedBytes_ = 0;
  // A time-out of 0: the plotter answers now or says nothing, the host does the waiting.
  const int32_t got = plotter_.ReadData(endpointIndex, buffer, length, 0);
  if (got < 0) return -EPIPE;
  if (got == 0 && length > 0) {
    // Asked again later, the read must find its announcement again.
    shortAnnounced_ = length <= kLongestShortTransfer;
    if (!shortAnnounced_) plotter_.VenderScanOrPrint(0, length);
    return kNothingYet;
  }
  return got;
}

}  // namespace wirebridge::emulation
