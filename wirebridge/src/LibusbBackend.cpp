#include "LibusbBackend.h"

#include <cstdio>
#include <cstdlib>

#include "wirebridge.h"

namespace wirebridge {

namespace {

constexpr int kPlotterInterface = 0;      // bInterfaceNumber of the plotter's pipes
constexpr int kPipeAlternateSetting = 0;  // pipes are indexed in this alternate setting
constexpr size_t kMinimumEndpoints = 4;   // replies, commands, (unused), raster data
constexpr uint8_t kEndpointDirectionIn = 0x80;
constexpr const char* kDeviceOverride = "JETDESK_WIREBRIDGE_DEVICE";

TransferResult FromLibusb(int error, int transferred) {
  if (error == LIBUSB_SUCCESS) return {TransferStatus::kDone, transferred};
  if (error == LIBUSB_ERROR_TIMEOUT) return {TransferStatus::kTimedOut, transferred};
  return {TransferStatus::kFailed, 0};
}

}  // namespace

DeviceIds DeviceIdsFromEnvironment() {
  DeviceIds ids{WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID};
  const char* text = std::getenv(kDeviceOverride);
  unsigned vendor = 0;
  unsigned product = 0;
  char tail = 0;
  if (text != nullptr && std::sscanf(text, "%x:%x%c", &vendor, &product, &tail) == 2 &&
      vendor <= 0xFFFF && product <= 0xFFFF) {
    ids = {static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)};
  }
  return ids;
}

LibusbBackend::LibusbBackend(DeviceIds ids) : ids_(ids) {}

LibusbBackend::~LibusbBackend() {
  Close();
  if (context_ != nullptr) libusb_exit(context_);
}

bool LibusbBackend::EnsureContext() {
  return context_ != nullptr || libusb_init(&context_) == LIBUSB_SUCCESS;
}

bool LibusbBackend::IsPlotter(libusb_device* device) const {
  libusb_device_descriptor descriptor{};
  return libusb_get_device_descriptor(device, &descriptor) == LIBUSB_SUCCESS &&
         descriptor.idVendor == ids_.vendor && descriptor.idProduct == ids_.product;
}

// Copies the endpoint list of interface 0, alternate setting 0; false when the active
// configuration does not have the plotter's shape.
bool LibusbBackend::ReadEndpoints(libusb_device* device) {
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS) return false;
  endpoints_.clear();
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& interface = config->interface[i];
    if (interface.num_altsetting <= kPipeAlternateSetting) continue;
    const libusb_interface_descriptor& setting = interface.altsetting[kPipeAlternateSetting];
    if (setting.bInterfaceNumber != kPlotterInterface) continue;
    for (int e = 0; e < setting.bNumEndpoints; ++e) {
      endpoints_.push_back(
          {setting.endpoint[e].bEndpointAddress, setting.endpoint[e].bmAttributes});
    }
  }
  libusb_free_config_descriptor(config);
  return endpoints_.size() >= kMinimumEndpoints;
}

bool LibusbBackend::TryOpen(libusb_device* device) {
  if (!IsPlotter(device) || !ReadEndpoints(device)) return false;
  libusb_device_handle* handle = nullptr;
  if (libusb_open(device, &handle) != LIBUSB_SUCCESS) return false;
  if (libusb_claim_interface(handle, kPlotterInterface) != LIBUSB_SUCCESS) {
    libusb_close(handle);
    return false;
  }
  handle_ = handle;
  return true;
}

// The first plotter in enumeration order that opens and lets us claim interface 0 wins.
bool LibusbBackend::Open() {
  Close();
  if (!EnsureContext()) return false;
  libusb_device** devices = nullptr;
  const ssize_t count = libusb_get_device_list(context_, &devices);
  if (count < 0) return false;
  for (ssize_t i = 0; i < count && handle_ == nullptr; ++i) TryOpen(devices[i]);
  libusb_free_device_list(devices, 1);
  return handle_ != nullptr;
}

void LibusbBackend::Close() {
  if (handle_ == nullptr) return;
  libusb_release_interface(handle_, kPlotterInterface);
  libusb_close(handle_);
  handle_ = nullptr;
}

TransferResult LibusbBackend::Pipe(int32_t pipe, PipeDirection direction, uint8_t* data,
                                   int32_t length, uint32_t timeoutMs) {
  if (handle_ == nullptr || pipe < 0 || static_cast<size_t>(pipe) >= endpoints_.size()) return {};
  const Endpoint& endpoint = endpoints_[static_cast<size_t>(pipe)];
  const bool isIn = (endpoint.address & kEndpointDirectionIn) != 0;
  if (isIn != (direction == PipeDirection::kIn)) return {};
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
  return result >= 0 ? TransferResult{TransferStatus::kDone, result} : FromLibusb(result, 0);
}

}  // namespace wirebridge
