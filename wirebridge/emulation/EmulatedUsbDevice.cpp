#include "EmulatedUsbDevice.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace wirebridge::emulation {

namespace {

constexpr const char* kDeviceNode = "/dev/bus/usb/001/002";
constexpr const char* kDeviceName = "1-1";
constexpr int kSetupPacketBytes = 8;
constexpr uint8_t kDirectionIn = 0x80;
constexpr uint32_t kCapabilities = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
constexpr size_t kPageBytes = 4096;  // smallest pipe buffer

// Device descriptor, then configuration 1: interface 0 with four bulk endpoints of 512 bytes.
std::vector<uint8_t> Descriptors(uint16_t vendor, uint16_t product) {
  std::vector<uint8_t> bytes = {
      18,
      1,
      0x00,
      0x02,
      0xFF,
      0x00,
      0x00,
      64,  // USB 2.0, vendor class, 64-byte EP0
      static_cast<uint8_t>(vendor),
      static_cast<uint8_t>(vendor >> 8),
      static_cast<uint8_t>(product),
      static_cast<uint8_t>(product >> 8),
      0x00,
      0x01,
      0,
      0,
      0,
      1,  // bcdDevice 1.00, no strings, 1 config
      9,
      2,
      46,
      0,
      1,
      1,
      0,
      0x80,
      50,  // 46 bytes, 1 interface, 100 mA
      9,
      4,
      0,
      0,
      4,
      0xFF,
      0x00,
      0x00,
      0,  // interface 0, alt 0, 4 endpoints
  };
  for (uint8_t address : kEndpointAddresses) {
    bytes.insert(bytes.end(), {7, 5, address, 0x02, 0x00, 0x02, 0});
  }
  return bytes;
}

void Drain(int fd) {
  char scratch[kPageBytes];
  while (read(fd, scratch, sizeof scratch) > 0) {
  }
}

void Fill(int fd) {
  static const char kZeros[kPageBytes] = {};
  while (write(fd, kZeros, sizeof kZeros) > 0) {
  }
  while (write(fd, kZeros, 1) > 0) {
  }
}

}  // namespace

struct EmulatedUsbDevice::Urb {
  UMockdevIoctlData* data = nullptr;  // our reference to the client's usbdevfs_urb
  usbdevfs_urb* Fields() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
  uint8_t* Buffer() const { return static_cast<uint8_t*>(Fields()->buffer); }
};

EmulatedUsbDevice::EmulatedUsbDevice(UsbDeviceModel& model) : model_(model) {
  handler_ = umockdev_ioctl_base_new();
  g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(&EmulatedUsbDevice::OnIoctl), this);
}

EmulatedUsbDevice::~EmulatedUsbDevice() {
  g_object_unref(handler_);
}

std::string EmulatedUsbDevice::Plug(UMockdevTestbed* testbed, uint16_t vendor, uint16_t product) {
  gchar* syspath = umockdev_testbed_add_device(
      testbed, "usb", kDeviceName, nullptr,
      // attributes
      "busnum", "1\n", "devnum", "2\n", "speed", "480\n", "bConfigurationValue", "1\n", nullptr,
      // properties
      "DEVNAME", kDeviceNode, "DEVTYPE", "usb_device", "BUSNUM", "001", "DEVNUM", "002", nullptr);
  syspath_ = syspath;
  g_free(syspath);
  std::vector<uint8_t> descriptors = Descriptors(vendor, product);
  umockdev_testbed_set_attribute_binary(testbed, syspath_.c_str(), "descriptors",
                                        descriptors.data(), static_cast<gint>(descriptors.size()));
  // Attached once: a handler taken off the node would leave open handles waiting forever.
  if (!attached_)
    attached_ = umockdev_testbed_attach_ioctl(testbed, kDeviceNode, handler_, nullptr);

  // A plain file would always poll ready and make libusb spin; a FIFO that is writable only
  // while a URB waits to be reaped wakes it exactly when there is something to do.
  gchar* root = umockdev_testbed_get_root_dir(testbed);
  fifoPath_ = std::string(root) + kDeviceNode;
  g_free(root);
  unlink(fifoPath_.c_str());
  gchar* folder = g_path_get_dirname(fifoPath_.c_str());
  g_mkdir_with_parents(folder, 0755);
  g_free(folder);
  mkfifo(fifoPath_.c_str(), 0666);
  fifoRead_ = open(fifoPath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  fifoWrite_ = open(fifoPath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  fcntl(fifoWrite_, F_SETPIPE_SZ, static_cast<int>(kPageBytes));
  std::lock_guard lock(mutex_);
  unplugged_ = false;
  SignalCompletions();
  return syspath_;
}

void EmulatedUsbDevice::Unplug(UMockdevTestbed* testbed) {
  {
    std::lock_guard lock(mutex_);
    unplugged_ = true;
  }
  umockdev_testbed_remove_device(testbed, syspath_.c_str());
  unlink(fifoPath_.c_str());
  close(fifoRead_);
  close(fifoWrite_);
  fifoRead_ = fifoWrite_ = -1;
}

void EmulatedUsbDevice::ResetStatistics() {
  std::lock_guard lock(mutex_);
  maxInFlight_ = inFlight_;
  maxClaims_ = claims_;
  discards_ = 0;
}

int EmulatedUsbDevice::MaxUrbsInFlight() {
  std::lock_guard lock(mutex_);
  return maxInFlight_;
}

int EmulatedUsbDevice::MaxClaims() {
  std::lock_guard lock(mutex_);
  return maxClaims_;
}

int EmulatedUsbDevice::Discards() {
  std::lock_guard lock(mutex_);
  return discards_;
}

gboolean EmulatedUsbDevice::OnIoctl(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client,
                                    gpointer self) {
  static_cast<EmulatedUsbDevice*>(self)->Handle(client);
  return TRUE;
}
void EmulatedUsbDevice::Handle(UMockdevIoctlClient* client) {
  std::lock_guard lock(mutex_);
  if (unplugged_) {
    umockdev_ioctl_client_complete(client, -1, ENODEV);
    return;
  }
  switch (umockdev_ioctl_client_get_request(client)) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* caps =
          umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, 4, nullptr);
      if (caps == nullptr) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        break;
      }
      std::memcpy(caps->data, &kCapabilities, sizeof kCapabilities);
      g_object_unref(caps);
      umockdev_ioctl_client_complete(client, 0, 0);
      break;
    }
    case USBDEVFS_CLAIMINTERFACE:
      maxClaims_ = std::max(maxClaims_, ++claims_);
      umockdev_ioctl_client_complete(client, 0, 0);
      break;
    case USBDEVFS_RELEASEINTERFACE:
      --claims_;
      umockdev_ioctl_client_complete(client, 0, 0);
      break;
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
      umockdev_ioctl_client_complete(client, 0, 0);
      break;
    case USBDEVFS_SUBMITURB:
      Submit(client);
      break;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
      Reap(client);
      break;
    case USBDEVFS_DISCARDURB:
      Discard(client);
      break;
    default:
      umockdev_ioctl_client_complete(client, -1, ENOTTY);
      break;
  }
  SignalCompletions();
}

void EmulatedUsbDevice::Submit(UMockdevIoctlClient* client) {
  UMockdevIoctlData* data = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0,
                                                        sizeof(usbdevfs_urb), nullptr);
  if (data == nullptr) {
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return;
  }
  auto* urb = new Urb{data};
  if (urb->Fields()->buffer_length > 0) {
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer),
                                    static_cast<gsize>(urb->Fields()->buffer_length), nullptr);
    if (buffer != nullptr) g_object_unref(buffer);  // the URB's data keeps it
  }
  maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
  umockdev_ioctl_client_complete(client, 0, 0);
  // What the new transfer did may have given a waiting one its answer.
  RetryWaiting();
  if (!Run(*urb)) waiting_.push_back(urb);
  RetryWaiting();
}

void EmulatedUsbDevice::RetryWaiting() {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (Run(**it)) {
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
}

bool EmulatedUsbDevice::Run(Urb& urb) {
  return urb.Fields()->type == USBDEVFS_URB_TYPE_CONTROL ? RunControl(urb) : RunBulk(urb);
}

bool EmulatedUsbDevice::RunControl(Urb& urb) {
  const uint8_t* packet = urb.Buffer();
  ControlSetup setup;
  setup.requestType = packet[0];
  setup.request = packet[1];
  setup.value = static_cast<uint16_t>(packet[2] | packet[3] << 8);
  setup.index = static_cast<uint16_t>(packet[4] | packet[5] << 8);
  setup.length = static_cast<uint16_t>(packet[6] | packet[7] << 8);
  const int result = model_.Control(setup, urb.Buffer() + kSetupPacketBytes);
  if (result < 0) {
    Finish(&urb, result, 0);
  } else {
    Finish(&urb, 0, std::min<int>(result, setup.length));
  }
  return true;
}

bool EmulatedUsbDevice::RunBulk(Urb& urb) {
  const uint8_t address = urb.Fields()->endpoint;
  const int length = urb.Fields()->buffer_length;
  const auto found = std::find(kEndpointAddresses.begin(), kEndpointAddresses.end(), address);
  if (found == kEndpointAddresses.end()) {
    Finish(&urb, -EPIPE, 0);
    return true;
  }
  const int index = static_cast<int>(found - kEndpointAddresses.begin());
  const int result = (address & kDirectionIn) == 0 ? model_.BulkOut(index, urb.Buffer(), length)
                                                   : model_.BulkIn(index, urb.Buffer(), length);
  if (result == kNothingYet) return false;  // the host times out and discards, or asks again
  if (result < 0) {
    Finish(&urb, result, 0);
  } else {
    Finish(&urb, 0, std::min(result, length));
  }
  return true;
}
void EmulatedUsbDevice::Finish(Urb* urb, int status, int actualLength) {
  urb->Fields()->status = status;
  urb->Fields()->actual_length = actualLength;
  finished_.push_back(urb);
}

void EmulatedUsbDevice::Reap(UMockdevIoctlClient* client) {
  if (finished_.empty()) {
    umockdev_ioctl_client_complete(client, -1, EAGAIN);
    return;
  }
  UMockdevIoctlData* pointer =
      umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*), nullptr);
  if (pointer == nullptr) {
    umockdev_ioctl_client_complete(client, -1, EFAULT);
    return;
  }
  Urb* urb = finished_.front();
  finished_.pop_front();
  umockdev_ioctl_data_set_ptr(pointer, 0, urb->data);  // the client learns which URB it was
  g_object_unref(pointer);
  g_object_unref(urb->data);
  delete urb;
  --inFlight_;
  umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedUsbDevice::Discard(UMockdevIoctlClient* client) {
  const auto address = *reinterpret_cast<gulong*>(umockdev_ioctl_client_get_arg(client)->data);
  const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                  [&](Urb* urb) { return urb->data->client_addr == address; });
  if (found == waiting_.end()) {
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return;
  }
  ++discards_;
  Urb* urb = *found;
  waiting_.erase(found);
  Finish(urb, -ENOENT, 0);
  umockdev_ioctl_client_complete(client, 0, 0);
}

void EmulatedUsbDevice::SignalCompletions() {
  if (fifoRead_ < 0) return;
  if (finished_.empty()) {
    Fill(fifoWrite_);
  } else {
    Drain(fifoRead_);
  }
}

}  // namespace wirebridge::emulation
