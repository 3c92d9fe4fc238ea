/*
 * Implements the USB backend on libusb. Open lists the attached devices and describes each through
 * Sight: its ids, bus, device number and the endpoints of interface 0, alternate setting 0. It
 * then claims the first device with the preferred ids, else one with the ids found earlier, else
 * the first device of the plotter's shape that answers the presence request. Claim stores handle_
 * and the endpoint list that Pipe indexes by pipe number, and Close releases both. ListDevices
 * reuses Sight and Ask, closing after every probe, and the libusb context is created at first use
 * and ended in the destructor.
 */
#include "LibusbBackend.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "Bridge.h"
#include "wirebridge.h"

namespace wirebridge {

namespace {

constexpr int kPlotterInterface = 0;      // bInterfaceNumber of the plotter's pipes
constexpr int kPipeAlternateSetting = 0;  // pipes are indexed in this alternate setting
constexpr const char* kDeviceOverride = "JETDESK_WIREBRIDGE_DEVICE";
// One budget per Open search or ListDevices call, checked before each probe, so a probe begun at
// 2999 ms may end near 3499 ms.
constexpr std::chrono::milliseconds kSearchLimit{WIREBRIDGE_SEARCH_LIMIT_MS};

// WirebridgeDevice::presence values.
constexpr int8_t kPresenceAnswered = 1;
constexpr int8_t kPresenceOtherAnswer = 0;
constexpr int8_t kPresenceNotAsked = -1;
constexpr int8_t kPresenceInUse = -2;

// A time-out keeps the bytes that did arrive, so a partial read still reports its count; any other
// error reports kFailed with 0, which makes Bridge drop the handle.
TransferResult FromLibusb(int error, int transferred) {
  if (error == LIBUSB_SUCCESS) return {TransferStatus::kDone, transferred};
  if (error == LIBUSB_ERROR_TIMEOUT) return {TransferStatus::kTimedOut, transferred};
  return {TransferStatus::kFailed, 0};
}

// Interface 0, alternate setting 0, of the active configuration, read from the descriptors
// the system keeps (nothing is sent to the device).
InterfaceLayout LayoutOf(libusb_device* device) {
  InterfaceLayout layout;
  libusb_config_descriptor* config = nullptr;
  // When the descriptor cannot be read, the default layout is returned and the device fails every
  // shape test.
  if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS) return layout;
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& interface = config->interface[i];
    // Guards the index below, so altsetting[0] is read only when it exists.
    if (interface.num_altsetting <= kPipeAlternateSetting) continue;
    const libusb_interface_descriptor& setting = interface.altsetting[kPipeAlternateSetting];
    if (setting.bInterfaceNumber != kPlotterInterface) continue;
    layout.interfaceClass = setting.bInterfaceClass;
    for (int e = 0; e < setting.bNumEndpoints; ++e) {
      layout.endpoints.push_back(
          {setting.endpoint[e].bEndpointAddress, setting.endpoint[e].bmAttributes});
    }
    // The first interface numbered 0 wins; break rather than return so the descriptor is always
    // freed below.
    break;
  }
  libusb_free_config_descriptor(config);
  return layout;
}

// Whether this process may open the device node read-write (usbfs: /dev/bus/usb/BBB/DDD).
bool MayOpen(uint8_t bus, uint8_t address) {
  char node[32];
  // Bus and address are at most 255, so the longest path, "/dev/bus/usb/255/255", fits the buffer.
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
  // Checks permission without opening the node, so nothing reaches the device.
  return access(node, R_OK | W_OK) == 0;
}

}  // namespace

std::optional<DeviceIds> DeviceIdsFromEnvironment() {
  const char* text = std::getenv(kDeviceOverride);
  unsigned vendor = 0;
  unsigned product = 0;
  char tail = 0;
  // The trailing %c rejects extra text: "1209:4a44" converts 2 fields and is taken, "1209:4a44x"
  // converts 3 and "1209" converts 1, and both are refused.
  if (text != nullptr && std::sscanf(text, "%x:%x%c", &vendor, &product, &tail) == 2 &&
      vendor <= 0xFFFF && product <= 0xFFFF) {
    return DeviceIds{static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)};
  }
  return std::nullopt;
}

LibusbBackend::LibusbBackend(std::optional<DeviceIds> environmentIds)
    : environmentIds_(environmentIds) {}

LibusbBackend::~LibusbBackend() {
  Close();
  // The handle must be closed before the context that owns it ends.
  if (context_ != nullptr) libusb_exit(context_);
}

bool LibusbBackend::EnsureContext() {
  return context_ != nullptr || libusb_init(&context_) == LIBUSB_SUCCESS;
}

DeviceIds LibusbBackend::PreferredIds() const {
  if (environmentIds_) return *environmentIds_;
  // A default DeviceIds stands for "none configured", which falls through to the built-in pair.
  if (configuredIds_ != DeviceIds{}) return configuredIds_;
  return {WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID};
}

// Devices whose descriptor cannot be read are skipped. The libusb_device pointers stay valid only
// until the caller frees the list.
std::vector<LibusbBackend::Sighting> LibusbBackend::Sight(libusb_device** list, ssize_t count) {
  std::vector<Sighting> sightings;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS) continue;
    sightings.push_back({list[i],
                         {descriptor.idVendor, descriptor.idProduct},
                         libusb_get_bus_number(list[i]),
                         libusb_get_device_address(list[i]),
                         LayoutOf(list[i])});
  }
  // Bus first, then device number, e.g. 1:5 before 2:1; this order decides which answering device
  // is "first".
  std::sort(sightings.begin(), sightings.end(), [](const Sighting& a, const Sighting& b) {
    return a.bus != b.bus ? a.bus < b.bus : a.address < b.address;
  });
  return sightings;
}

// On failure nothing stays open and `error` gets the open or claim code. On success handle_ is
// replaced, so callers close any earlier handle first.
bool LibusbBackend::Claim(const Sighting& sighting, int* error) {
  libusb_device_handle* handle = nullptr;
  int result = libusb_open(sighting.device, &handle);
  if (result == LIBUSB_SUCCESS) {
    result = libusb_claim_interface(handle, kPlotterInterface);
    if (result != LIBUSB_SUCCESS) libusb_close(handle);
  }
  if (error != nullptr) *error = result;
  if (result != LIBUSB_SUCCESS) return false;
  handle_ = handle;
  endpoints_ = sighting.layout.endpoints;
  return true;
}

// The request is device-to-host: nothing reaches a device that is not the plotter but its
// setup packet.
LibusbBackend::Presence LibusbBackend::Ask(const Sighting& sighting) {
  int error = LIBUSB_SUCCESS;
  if (!Claim(sighting, &error)) {
    // A busy interface means another program holds it; ListDevices reports that apart from plain
    // refusal.
    return error == LIBUSB_ERROR_BUSY ? Presence::kInUse : Presence::kCannotOpen;
  }
  ControlRequest request = ReadByteRequest();
  const int received =
      libusb_control_transfer(handle_, request.setup.requestType, request.setup.request,
                              request.setup.value, request.setup.index, request.data.data(),
                              request.setup.length, WIREBRIDGE_PRESENCE_TIMEOUT_MS);
  // Only a single '!' byte counts. On that answer the handle stays claimed, so Open returns with
  // the plotter already open.
  if (received == 1 && request.data[0] == WIREBRIDGE_PRESENCE_ANSWER) return Presence::kAnswered;
  Close();
  return Presence::kOtherAnswer;
}

bool LibusbBackend::OpenByIds(const std::vector<Sighting>& sightings, DeviceIds ids) {
  for (const Sighting& sighting : sightings) {
    // Both ids and pipe layout must match; if a claim fails, later devices with the same ids are
    // still tried.
    if (sighting.ids == ids && HasPipeLayout(sighting.layout) && Claim(sighting)) return true;
  }
  return false;
}

bool LibusbBackend::Search(const std::vector<Sighting>& sightings) {
  const auto deadline = std::chrono::steady_clock::now() + kSearchLimit;
  for (const Sighting& sighting : sightings) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    if (!HasPlotterShape(sighting.layout)) continue;
    if (Ask(sighting) == Presence::kAnswered) {
      // Remembered so the next Open claims this device by ids without probing again.
      foundIds_ = sighting.ids;
      return true;
    }
  }
  return false;
}

// The preferred ids first, then those of the plotter found last, then the search.
bool LibusbBackend::Open() {
  Close();
  if (!EnsureContext()) return false;
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context_, &list);
  if (count < 0) return false;
  const std::vector<Sighting> sightings = Sight(list, count);
  const DeviceIds preferred = PreferredIds();
  const bool opened = OpenByIds(sightings, preferred) ||
                      (foundIds_ && *foundIds_ != preferred && OpenByIds(sightings, *foundIds_)) ||
                      Search(sightings);
  // An open handle keeps its own reference to its device, so the whole list can be freed here.
  libusb_free_device_list(list, 1);
  return opened;
}

int32_t LibusbBackend::ListDevices(WirebridgeDevice* devices, int32_t capacity) {
  if (!EnsureContext()) return -1;
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context_, &list);
  if (count < 0) return -1;
  const std::vector<Sighting> sightings = Sight(list, count);
  const auto deadline = std::chrono::steady_clock::now() + kSearchLimit;
  // Only `capacity` elements are filled, but the full count is returned: with 7 devices and
  // capacity 4, 4 are described and 7 is returned.
  const size_t described = std::min(sightings.size(), static_cast<size_t>(capacity));
  for (size_t i = 0; i < described; ++i) {
    const Sighting& sighting = sightings[i];
    WirebridgeDevice& device = devices[i];
    // Zeroed first so endpointAddresses past the copied ones read 0.
    device = WirebridgeDevice{};
    device.vendorId = sighting.ids.vendor;
    device.productId = sighting.ids.product;
    device.bus = sighting.bus;
    device.address = sighting.address;
    device.interfaceClass = sighting.layout.interfaceClass;
    // The count is clamped to 255, but at most 16 addresses are copied, so a count above 16 means
    // the address list is cut short.
    device.endpointCount =
        static_cast<uint8_t>(std::min<size_t>(sighting.layout.endpoints.size(), UINT8_MAX));
    for (size_t e = 0; e < sighting.layout.endpoints.size() && e < WIREBRIDGE_MAX_ENDPOINTS; ++e) {
      device.endpointAddresses[e] = sighting.layout.endpoints[e].address;
    }
    device.plotterShape = HasPlotterShape(sighting.layout) ? 1 : 0;
    device.accessible = MayOpen(sighting.bus, sighting.address) ? 1 : 0;
    device.presence = kPresenceNotAsked;
    // Devices of another shape, without access, or reached after the deadline keep presence -1 and
    // are never opened.
    if (device.plotterShape == 0 || device.accessible == 0 ||
        std::chrono::steady_clock::now() >= deadline) {
      continue;
    }
    switch (Ask(sighting)) {
      case Presence::kAnswered:
        device.presence = kPresenceAnswered;
        break;
      case Presence::kOtherAnswer:
        device.presence = kPresenceOtherAnswer;
        break;
      case Presence::kInUse:
        device.presence = kPresenceInUse;
        break;
      // A device that cannot be opened keeps -1, as for devices that were not asked.
      case Presence::kCannotOpen:
        break;
    }
    // Ask leaves an answering device claimed; it is let go at once so the next device can be
    // asked.
    Close();
  }
  libusb_free_device_list(list, 1);
  return static_cast<int32_t>(std::min<size_t>(sightings.size(), INT32_MAX));
}

void LibusbBackend::Close() {
  if (handle_ == nullptr) return;
  // The interface is released before the handle that claimed it is closed.
  libusb_release_interface(handle_, kPlotterInterface);
  libusb_close(handle_);
  handle_ = nullptr;
}

TransferResult LibusbBackend::Pipe(int32_t pipe, PipeDirection direction, uint8_t* data,
                                   int32_t length, uint32_t timeoutMs) {
  // Without an open handle or a valid pipe index, it returns the same empty result
  // Bridge::Transfer uses when it cannot open.
  if (handle_ == nullptr || pipe < 0 || static_cast<size_t>(pipe) >= endpoints_.size()) return {};
  const EndpointDescription& endpoint = endpoints_[static_cast<size_t>(pipe)];
  const bool isIn = (endpoint.address & kEndpointDirectionIn) != 0;
  // Rejects a direction mismatch, e.g. the index of an OUT endpoint passed to a read.
  if (isIn != (direction == PipeDirection::kIn)) return {};
  // Interrupt endpoints get interrupt transfers; every other type goes through a bulk transfer.
  const bool interrupt =
      (endpoint.attributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_ENDPOINT_TRANSFER_TYPE_INTERRUPT;
  int transferred = 0;
  const int error = interrupt ? libusb_interrupt_transfer(handle_, endpoint.address, data, length,
                                                          &transferred, timeoutMs)
                              : libusb_bulk_transfer(handle_, endpoint.address, data, length,
                                                     &transferred, timeoutMs);
  return FromLibusb(error, transferred);
}

TransferResult LibusbBackend::Control(const SetupPacket& setup, uint8_t* data, uint32_t timeoutMs) {
  if (handle_ == nullptr) return {};
  const int result = libusb_control_transfer(handle_, setup.requestType, setup.request, setup.value,
                                             setup.index, data, setup.length, timeoutMs);
  // A non-negative result is the byte count. A time-out becomes kTimedOut with 0 bytes, which
  // VenderRead treats as failure.
  return result >= 0 ? TransferResult{TransferStatus::kDone, result} : FromLibusb(result, 0);
}

}  // namespace wirebridge
