/*
 * Emulates a usbdevfs device node inside a umockdev testbed, answering the ioctls a host USB stack
 * issues on it and passing each transfer to a UsbDeviceModel. Plug adds the device with generated
 * descriptors, attaches the ioctl handler once and creates a FIFO at the node's path whose
 * writability tells the host whether a finished URB is ready to reap. Each submitted URB runs at
 * once. One the model answers with kNothingYet waits in waiting_ and is retried after later
 * submits, or on a background thread when the model's retry delay expires. Queues, counters and
 * FIFO descriptors are shared under mutex_ between the ioctl handler, that thread and Plug/Unplug.
 */
#include "EmulatedUsbDevice.h"

#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace wirebridge::emulation {

namespace {

constexpr int kSetupPacketBytes = 8;
constexpr uint8_t kDirectionIn = 0x80;
// Tells the host through GET_CAPABILITIES that this node supports bulk continuation and URBs of
// any length.
constexpr uint32_t kCapabilities = USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
// Used as the drain buffer, the fill block and the pipe size set on the FIFO.
constexpr size_t kPageBytes = 4096;           // smallest pipe buffer
constexpr uint8_t kClassPerInterface = 0x00;  // bDeviceClass: each interface says its own
constexpr uint8_t kBulk = 0x02;               // bmAttributes of an endpoint
constexpr uint16_t kMaxPacketBytes = 512;     // wMaxPacketSize of a high-speed bulk endpoint
constexpr uint8_t kConfigurationBytes = 9;    // bLength of a configuration descriptor
constexpr uint8_t kInterfaceBytes = 9;        // bLength of an interface descriptor
constexpr uint8_t kEndpointBytes = 7;         // bLength of an endpoint descriptor

std::string DeviceNode(uint8_t deviceNumber) {
  char node[32];
  // Always bus 1, with the device number zero-padded to three digits: 5 gives
  // /dev/bus/usb/001/005.
  std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03u", deviceNumber);
  return node;
}

// Port 1 for the first device number, so that each device has a name of its own.
std::string SysfsName(uint8_t deviceNumber) {
  // For example, kFirstDeviceNumber itself gives "1-1" and the next number gives "1-2".
  return "1-" + std::to_string(deviceNumber - kFirstDeviceNumber + 1);
}

uint8_t Low(uint16_t value) {
  return static_cast<uint8_t>(value);
}

uint8_t High(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}

// Device descriptor, then configuration 1: interface 0 with the shape's bulk endpoints.
std::vector<uint8_t> Descriptors(uint16_t vendor, uint16_t product, const EmulatedUsbShape& shape) {
  // A vendor-specific interface makes the whole device vendor-specific; any other class leaves
  // bDeviceClass 0, so the host reads the class from the interface.
  const uint8_t deviceClass =
      shape.interfaceClass == kVendorSpecificClass ? kVendorSpecificClass : kClassPerInterface;
  const auto endpoints = static_cast<uint8_t>(shape.endpointAddresses.size());
  // wTotalLength covers the configuration, interface and endpoint descriptors: two endpoints give
  // 9 + 9 + 2 × 7 = 32 bytes.
  const auto totalBytes =
      static_cast<uint16_t>(kConfigurationBytes + kInterfaceBytes + kEndpointBytes * endpoints);
  // Multi-byte fields are little-endian, low byte first: vendor 0x1209 is stored as 0x09, 0x12.
  std::vector<uint8_t> bytes = {
      // USB 2.0, 64-byte EP0, bcdDevice 1.00, no strings, 1 configuration
      18, 1, 0x00, 0x02, deviceClass, 0x00, 0x00, 64, Low(vendor), High(vendor), Low(product),
      High(product), 0x00, 0x01, 0, 0, 0, 1,
      // configuration 1: 1 interface, bus-powered, 100 mA
      kConfigurationBytes, 2, Low(totalBytes), High(totalBytes), 1, 1, 0, 0x80, 50,
      // interface 0, alternate setting 0
      kInterfaceBytes, 4, 0, 0, endpoints, shape.interfaceClass, 0x00, 0x00, 0};
  // One bulk descriptor per address, in the shape's order; RunBulk uses that same order for the
  // endpoint index it hands the model.
  for (uint8_t address : shape.endpointAddresses) {
    bytes.insert(bytes.end(), {kEndpointBytes, 5, address, kBulk, Low(kMaxPacketBytes),
                               High(kMaxPacketBytes), 0});
  }
  return bytes;
}

ControlSetup ReadSetup(const uint8_t* packet) {
  ControlSetup setup;
  setup.requestType = packet[0];
  setup.request = packet[1];
  // Setup fields are little-endian: bytes 6 and 7 holding 0x10, 0x00 give wLength 16.
  setup.value = static_cast<uint16_t>(packet[2] | packet[3] << 8);
  setup.index = static_cast<uint16_t>(packet[4] | packet[5] << 8);
  setup.length = static_cast<uint16_t>(packet[6] | packet[7] << 8);
  return setup;
}

// Reads until the non-blocking FIFO is empty, so its buffer has room and the host sees the node as
// writable.
void Drain(int fd) {
  char scratch[kPageBytes];
  while (read(fd, scratch, sizeof scratch) > 0) {
  }
}

// Writes whole blocks, then single bytes to take the last gap, until the non-blocking write fails,
// so the pipe is full and the node stops polling writable.
void Fill(int fd) {
  static const char kZeros[kPageBytes] = {};
  while (write(fd, kZeros, sizeof kZeros) > 0) {
  }
  while (write(fd, kZeros, 1) > 0) {
  }
}

}  // namespace

// Wraps one submitted URB: data holds a umockdev reference to the resolved usbdevfs_urb, and
// Fields and Buffer point into it, so Finish writes status and length into that resolved
// structure.
struct EmulatedUsbDevice::Urb {
  UMockdevIoctlData* data = nullptr;  // our reference to the client's usbdevfs_urb
  usbdevfs_urb* Fields() const { return reinterpret_cast<usbdevfs_urb*>(data->data); }
  uint8_t* Buffer() const { return static_cast<uint8_t*>(Fields()->buffer); }
};

EmulatedUsbDevice::EmulatedUsbDevice(UsbDeviceModel& model, EmulatedUsbShape shape)
    : model_(model),
      shape_(std::move(shape)),
      deviceNode_(DeviceNode(shape_.deviceNumber)),
      sysfsName_(SysfsName(shape_.deviceNumber)) {
  std::string error;
  umockdev_ = LoadUmockdev(error);
  if (umockdev_ == nullptr) return;  // the owner learns why from LoadUmockdev
  // From here on, every ioctl on the node reaches OnIoctl with this object as its user data.
  handler_ = umockdev_->ioctlBaseNew();
  umockdev_->signalConnectData(handler_, "handle-ioctl",
                               reinterpret_cast<GCallback>(&EmulatedUsbDevice::OnIoctl), this,
                               nullptr, static_cast<GConnectFlags>(0));
  // Started last, once the handler exists; it runs until the destructor sets stopping_.
  retryThread_ = std::thread([this] { RetryWhenDue(); });
}

// Stops the retry thread before freeing anything: stopping_ is set under the lock so the thread's
// wait cannot miss it, and only after the join are URBs, FIFO and handler released. Without
// umockdev no thread was started and both lists are empty.
EmulatedUsbDevice::~EmulatedUsbDevice() {
  if (retryThread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    retryCv_.notify_all();
    retryThread_.join();
  }
  {
    std::lock_guard lock(mutex_);
    DropUrbs();
    CloseFifo();
  }
  if (handler_ != nullptr) umockdev_->objectUnref(handler_);
}

std::string EmulatedUsbDevice::Plug(UMockdevTestbed* testbed, uint16_t vendor, uint16_t product) {
  // Without umockdev nothing is added and the returned sysfs path is empty.
  if (umockdev_ == nullptr) return {};
  // The devnum attribute is decimal with a newline (5 gives "5\n"); the DEVNUM property is the
  // node's last path part, zero-padded ("005").
  const std::string devnum = std::to_string(shape_.deviceNumber) + "\n";
  const std::string devnumProperty = deviceNode_.substr(deviceNode_.rfind('/') + 1);
  gchar* syspath =
      umockdev_->testbedAddDevice(testbed, "usb", sysfsName_.c_str(), nullptr,
                                  // attributes
                                  "busnum", "1\n", "devnum", devnum.c_str(), "speed", "480\n",
                                  "bConfigurationValue", "1\n", nullptr,
                                  // properties
                                  "DEVNAME", deviceNode_.c_str(), "DEVTYPE", "usb_device", "BUSNUM",
                                  "001", "DEVNUM", devnumProperty.c_str(), nullptr);
  syspath_ = syspath;
  umockdev_->free(syspath);
  std::vector<uint8_t> descriptors = Descriptors(vendor, product, shape_);
  umockdev_->testbedSetAttributeBinary(testbed, syspath_.c_str(), "descriptors", descriptors.data(),
                                       static_cast<gint>(descriptors.size()));
  // The device was announced as it was added, before its descriptors were there: a USB
  // stack that looked at it then did not take it. Announced again, it is complete.
  umockdev_->testbedUevent(testbed, syspath_.c_str(), "add");
  // Attached once: a handler taken off the node would leave open handles waiting forever.
  if (!attached_)
    attached_ = umockdev_->testbedAttachIoctl(testbed, deviceNode_.c_str(), handler_, nullptr);

  // A plain file would always poll ready and make libusb spin; a FIFO that is writable only
  // while a URB waits to be reaped wakes it exactly when there is something to do.
  gchar* root = umockdev_->testbedGetRootDir(testbed);
  // The node's path inside the testbed root: root /tmp/tb gives /tmp/tb/dev/bus/usb/001/005.
  const std::string fifoPath = std::string(root) + deviceNode_;
  umockdev_->free(root);
  std::lock_guard lock(mutex_);
  // Whatever the host left unreaped on the device that went is gone with it.
  DropUrbs();
  CloseFifo();
  fifoPath_ = fifoPath;
  // Any earlier node file is removed first, since mkfifo fails on an existing path.
  unlink(fifoPath_.c_str());
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(fifoPath_).parent_path(), ignored);
  mkfifo(fifoPath_.c_str(), 0600);
  // The read end is opened first, because a non-blocking write-only open of a FIFO fails with
  // ENXIO while no reader has it open.
  fifoRead_ = open(fifoPath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  fifoWrite_ = open(fifoPath_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  // The smallest pipe buffer keeps each Fill short.
  fcntl(fifoWrite_, F_SETPIPE_SZ, static_cast<int>(kPageBytes));
  unplugged_ = false;
  // With finished_ just emptied, this fills the FIFO, so the host sees nothing to reap yet.
  SignalCompletions();
  return syspath_;
}

void EmulatedUsbDevice::Unplug(UMockdevTestbed* testbed) {
  if (umockdev_ == nullptr || syspath_.empty()) return;
  {
    std::lock_guard lock(mutex_);
    unplugged_ = true;
    // Claims end with the device, so a later Plug starts from none.
    claims_ = 0;
    // As the kernel does when a device goes: what was in flight ends with ENODEV and can
    // still be reaped, so the host learns the device has gone instead of waiting on it.
    while (!waiting_.empty()) {
      Finish(waiting_.front(), -ENODEV, 0);
      waiting_.pop_front();
    }
    // No retry is due for a device that has gone; RetryWhenDue also skips one while unplugged_ is
    // set.
    retryAt_.reset();
    model_.Unplugged();
    // The ENODEV URBs now sit in finished_, so the FIFO is drained and a polling host wakes to
    // reap them; with none, the FIFO stays full.
    SignalCompletions();
    // Only the path goes; both descriptors stay open until the next Plug or the destructor closes
    // them.
    unlink(fifoPath_.c_str());
  }
  // Told before the device goes, while its properties are still there to be sent.
  umockdev_->testbedUevent(testbed, syspath_.c_str(), "remove");
  umockdev_->testbedRemoveDevice(testbed, syspath_.c_str());
}

void EmulatedUsbDevice::CloseFifo() {
  if (fifoRead_ >= 0) close(fifoRead_);
  if (fifoWrite_ >= 0) close(fifoWrite_);
  fifoRead_ = fifoWrite_ = -1;
}

// Releases the umockdev reference and the wrapper of each queued URB. Every submitted URB sits in
// waiting_ or finished_ until it is reaped, so with both emptied none is in flight.
void EmulatedUsbDevice::DropUrbs() {
  for (Urb* urb : waiting_) {
    umockdev_->objectUnref(urb->data);
    delete urb;
  }
  for (Urb* urb : finished_) {
    umockdev_->objectUnref(urb->data);
    delete urb;
  }
  waiting_.clear();
  finished_.clear();
  inFlight_ = 0;
}

// The model is asked for a delay only while URBs wait; no waiting URB, or no delay, clears the
// deadline. A delay of 50 ms sets the deadline 50 ms from now, and the notify makes the retry
// thread re-read it.
void EmulatedUsbDevice::ScheduleRetry() {
  const std::optional<uint32_t> inMs = waiting_.empty() ? std::nullopt : model_.RetryInMs();
  if (!inMs) {
    retryAt_.reset();
    return;
  }
  retryAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(*inMs);
  retryCv_.notify_all();
}

// Holds mutex_ except while waiting. With no deadline it sleeps until notified; before a deadline
// it sleeps until that time; any wakeup loops back to recheck. A due deadline is cleared, then the
// waiting URBs run again, and the next deadline and the FIFO state are set from the outcome.
void EmulatedUsbDevice::RetryWhenDue() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!retryAt_) {
      retryCv_.wait(lock);
    } else if (std::chrono::steady_clock::now() < *retryAt_) {
      retryCv_.wait_until(lock, *retryAt_);
    } else {
      retryAt_.reset();
      if (unplugged_) continue;
      RetryWaiting();
      ScheduleRetry();
      SignalCompletions();
    }
  }
}

// High-water marks restart from what is outstanding now, not from zero, so URBs and claims still
// open keep counting.
void EmulatedUsbDevice::ResetStatistics() {
  std::lock_guard lock(mutex_);
  maxInFlight_ = inFlight_;
  maxClaims_ = claims_;
  discards_ = 0;
  traffic_ = UsbTraffic{};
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

UsbTraffic EmulatedUsbDevice::Traffic() {
  std::lock_guard lock(mutex_);
  return traffic_;
}

gboolean EmulatedUsbDevice::OnIoctl(UMockdevIoctlBase* /*handler*/, UMockdevIoctlClient* client,
                                    gpointer self) {
  // Returning TRUE claims every ioctl on the node; Handle completes each client itself.
  static_cast<EmulatedUsbDevice*>(self)->Handle(client);
  return TRUE;
}
void EmulatedUsbDevice::Handle(UMockdevIoctlClient* client) {
  // The whole request runs under mutex_, so it cannot interleave with the retry thread or
  // Plug/Unplug.
  std::lock_guard lock(mutex_);
  const UmockdevCalls& u = *umockdev_;
  const gulong request = u.ioctlClientGetRequest(client);
  ++traffic_.ioctls;
  const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
  // A device that has gone only gives back what ended with it.
  if (unplugged_ && !(reap && !finished_.empty())) {
    // For example, after an unplug that ended two URBs, two reaps succeed and the third gets
    // ENODEV.
    u.ioctlClientComplete(client, -1, ENODEV);
    SignalCompletions();
    return;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      // Four bytes of client memory at the argument receive the capability mask; an unreadable
      // argument gets EFAULT.
      UMockdevIoctlData* caps = u.ioctlDataResolve(u.ioctlClientGetArg(client), 0, 4, nullptr);
      if (caps == nullptr) {
        umockdev_->ioctlClientComplete(client, -1, EFAULT);
        break;
      }
      std::memcpy(caps->data, &kCapabilities, sizeof kCapabilities);
      umockdev_->objectUnref(caps);
      umockdev_->ioctlClientComplete(client, 0, 0);
      break;
    }
    case USBDEVFS_CLAIMINTERFACE:
      // claims_ counts claims minus releases; maxClaims_ keeps its highest value since the last
      // reset.
      maxClaims_ = std::max(maxClaims_, ++claims_);
      umockdev_->ioctlClientComplete(client, 0, 0);
      break;
    case USBDEVFS_RELEASEINTERFACE:
      --claims_;
      umockdev_->ioctlClientComplete(client, 0, 0);
      break;
    // Both succeed without changing any state.
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
      umockdev_->ioctlClientComplete(client, 0, 0);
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
    // Any other request fails with ENOTTY.
    default:
      u.ioctlClientComplete(client, -1, ENOTTY);
      break;
  }
  // Every request may have changed waiting_ or finished_, so the retry deadline and the FIFO are
  // recomputed after each one.
  ScheduleRetry();
  SignalCompletions();
}

void EmulatedUsbDevice::Submit(UMockdevIoctlClient* client) {
  // The client's usbdevfs_urb is resolved by address; if it cannot be read, the submit fails with
  // EFAULT and nothing is queued.
  UMockdevIoctlData* data = umockdev_->ioctlDataResolve(umockdev_->ioctlClientGetArg(client), 0,
                                                        sizeof(usbdevfs_urb), nullptr);
  if (data == nullptr) {
    umockdev_->ioctlClientComplete(client, -1, EFAULT);
    return;
  }
  auto* urb = new Urb{data};
  // A non-empty transfer buffer is resolved too and tied to the URB's data, so Buffer can reach
  // it.
  if (urb->Fields()->buffer_length > 0) {
    UMockdevIoctlData* buffer =
        umockdev_->ioctlDataResolve(data, offsetof(usbdevfs_urb, buffer),
                                    static_cast<gsize>(urb->Fields()->buffer_length), nullptr);
    if (buffer != nullptr) umockdev_->objectUnref(buffer);  // the URB's data keeps it
  }
  maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
  CountSubmitted(*urb);
  // The submit itself succeeds here; a model's refusal shows up later as the URB's status at reap.
  umockdev_->ioctlClientComplete(client, 0, 0);
  // What the new transfer did may have given a waiting one its answer.
  RetryWaiting();
  // If the model answers now, the URB is already in finished_; otherwise it queues behind older
  // waiting URBs.
  if (!Run(*urb)) waiting_.push_back(urb);
  // A second pass lets waiting URBs see what this URB's run changed.
  RetryWaiting();
}

// Counts each control request. An OUT control with a full setup also counts as a write of its
// wLength bytes, so wLength 16 adds 16. A bulk OUT counts its buffer length; IN transfers add no
// bytes.
void EmulatedUsbDevice::CountSubmitted(const Urb& urb) {
  const usbdevfs_urb& fields = *urb.Fields();
  if (fields.type == USBDEVFS_URB_TYPE_CONTROL) {
    ++traffic_.controlRequests;
    if (fields.buffer_length < kSetupPacketBytes) return;
    const ControlSetup setup = ReadSetup(urb.Buffer());
    if ((setup.requestType & kDirectionIn) != 0) return;
    ++traffic_.writes;
    traffic_.bytesWritten += setup.length;
  } else if ((fields.endpoint & kDirectionIn) == 0) {
    ++traffic_.writes;
    traffic_.bytesWritten += fields.buffer_length;
  }
}

// Makes one pass in submission order; a URB that only a later URB's run in the same pass could
// answer stays until the next call.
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
  const int bufferBytes = urb.Fields()->buffer_length;
  // The buffer must hold the 8-byte setup and its wLength data stage: an 8-byte buffer with
  // wLength 4 ends with EINVAL.
  if (bufferBytes < kSetupPacketBytes) {
    Finish(&urb, -EINVAL, 0);
    return true;
  }
  const ControlSetup setup = ReadSetup(urb.Buffer());
  if (bufferBytes < kSetupPacketBytes + setup.length) {
    Finish(&urb, -EINVAL, 0);
    return true;
  }
  // The model reads or fills the data stage that follows the setup.
  const int result = model_.Control(setup, urb.Buffer() + kSetupPacketBytes);
  if (result == kNothingYet) return false;  // the host times out and discards, or asks again
  if (result < 0) {
    Finish(&urb, result, 0);
  } else {
    // A longer answer is clamped: 20 for wLength 18 reports 18.
    Finish(&urb, 0, std::min<int>(result, setup.length));
  }
  return true;
}

// The endpoint's index is its place in the shape: with {0x81, 0x02}, 0x02 is index 1 and, with bit
// 7 clear, goes to BulkOut. An address not in the shape ends with EPIPE.
bool EmulatedUsbDevice::RunBulk(Urb& urb) {
  const uint8_t address = urb.Fields()->endpoint;
  const int length = urb.Fields()->buffer_length;
  const std::vector<uint8_t>& endpoints = shape_.endpointAddresses;
  const auto found = std::find(endpoints.begin(), endpoints.end(), address);
  if (found == endpoints.end()) {
    Finish(&urb, -EPIPE, 0);
    return true;
  }
  const int index = static_cast<int>(found - endpoints.begin());
  const int result = (address & kDirectionIn) == 0 ? model_.BulkOut(index, urb.Buffer(), length)
                                                   : model_.BulkIn(index, urb.Buffer(), length);
  if (result == kNothingYet) return false;  // the host times out and discards, or asks again
  if (result < 0) {
    Finish(&urb, result, 0);
  } else {
    // Clamped to the buffer: a model that reports more than it was given reports the buffer
    // length.
    Finish(&urb, 0, std::min(result, length));
  }
  return true;
}
// Writes the result into the URB and queues it for reaping in finishing order; inFlight_ falls
// only when the URB is reaped.
void EmulatedUsbDevice::Finish(Urb* urb, int status, int actualLength) {
  urb->Fields()->status = status;
  urb->Fields()->actual_length = actualLength;
  finished_.push_back(urb);
}

// Both reap requests answer EAGAIN at once when nothing has finished. Otherwise the oldest
// finished URB is handed back by writing its client address through the argument, then its
// reference and wrapper are released.
void EmulatedUsbDevice::Reap(UMockdevIoctlClient* client) {
  if (finished_.empty()) {
    umockdev_->ioctlClientComplete(client, -1, EAGAIN);
    return;
  }
  UMockdevIoctlData* pointer =
      umockdev_->ioctlDataResolve(umockdev_->ioctlClientGetArg(client), 0, sizeof(void*), nullptr);
  if (pointer == nullptr) {
    umockdev_->ioctlClientComplete(client, -1, EFAULT);
    return;
  }
  Urb* urb = finished_.front();
  finished_.pop_front();
  umockdev_->ioctlDataSetPtr(pointer, 0, urb->data);  // the client learns which URB it was
  umockdev_->objectUnref(pointer);
  umockdev_->objectUnref(urb->data);
  delete urb;
  --inFlight_;
  umockdev_->ioctlClientComplete(client, 0, 0);
}

void EmulatedUsbDevice::Discard(UMockdevIoctlClient* client) {
  // The argument is the client's own URB address, matched against the waiting URBs' client_addr.
  // Only waiting URBs can be discarded, so a finished or unknown one gets EINVAL. A discarded URB
  // ends with ENOENT and must still be reaped.
  const auto address = *reinterpret_cast<gulong*>(umockdev_->ioctlClientGetArg(client)->data);
  const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                  [&](Urb* urb) { return urb->data->client_addr == address; });
  if (found == waiting_.end()) {
    umockdev_->ioctlClientComplete(client, -1, EINVAL);
    return;
  }
  ++discards_;
  Urb* urb = *found;
  waiting_.erase(found);
  Finish(urb, -ENOENT, 0);
  umockdev_->ioctlClientComplete(client, 0, 0);
}

void EmulatedUsbDevice::SignalCompletions() {
  // Before the first Plug there is no FIFO to signal on.
  if (fifoRead_ < 0) return;
  if (finished_.empty()) {
    Fill(fifoWrite_);
  } else {
    Drain(fifoRead_);
  }
}

}  // namespace wirebridge::emulation
