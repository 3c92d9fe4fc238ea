/*
 * Emulated plotter controller used by the tests: it implements the device-model callbacks
 * (Control, BulkOut, BulkIn) that `device_` invokes when the library's transfers reach the
 * emulated device. Each callback records what the host sent and answers from canned replies. The
 * test thread configures it through QueueReply, SetStalled and SetControlAnswer, and reads it back
 * through Setups and Written. The callbacks run on other threads, so `mutex_` guards every
 * recorded or canned value. Transfer statistics such as discards, claims and requests in flight
 * are kept by `device_` itself and only forwarded here. Reset clears both kinds of state between
 * tests.
 */
#include "FakeController.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace wirebridge::testing {

namespace {

// Bit 7 of bmRequestType set means a device-to-host request, so 0xC0 is IN and 0x40 is OUT.
constexpr uint8_t kDirectionIn = 0x80;

}  // namespace

// `device_` receives this object as its model, so its transfers call back into the Control,
// BulkOut and BulkIn overrides below.
FakeController::FakeController(uint8_t deviceNumber)
    : device_(*this, emulation::EmulatedUsbShape{.deviceNumber = deviceNumber}) {}

FakeController::~FakeController() = default;

std::string FakeController::Plug(UMockdevTestbed* testbed, uint16_t vendor, uint16_t product) {
  return device_.Plug(testbed, vendor, product);
}

void FakeController::Unplug(UMockdevTestbed* testbed) {
  device_.Unplug(testbed);
}

// The statistics live in `device_` under its own locking, so they are reset before `mutex_` is
// taken.
void FakeController::Reset() {
  device_.ResetStatistics();
  std::lock_guard lock(mutex_);
  replies_.clear();
  written_.clear();
  stalled_.clear();
  controlAnswer_.clear();
  setups_.clear();
}

void FakeController::QueueReply(uint8_t endpoint, std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  replies_[endpoint].push_back(std::move(bytes));
}

void FakeController::SetStalled(uint8_t endpoint, bool stalled) {
  std::lock_guard lock(mutex_);
  if (stalled) {
    stalled_.insert(endpoint);
  } else {
    stalled_.erase(endpoint);
  }
}

void FakeController::SetControlAnswer(std::vector<uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  controlAnswer_ = std::move(bytes);
}

std::vector<RecordedSetup> FakeController::Setups() {
  std::lock_guard lock(mutex_);
  return setups_;
}

std::vector<uint8_t> FakeController::Written(uint8_t endpoint) {
  std::lock_guard lock(mutex_);
  return written_[endpoint];
}

int FakeController::MaxUrbsInFlight() {
  return device_.MaxUrbsInFlight();
}

int FakeController::MaxClaims() {
  return device_.MaxClaims();
}

int FakeController::Discards() {
  return device_.Discards();
}

emulation::UsbTraffic FakeController::Traffic() {
  return device_.Traffic();
}

// Every request is recorded, even when control requests are stalled; the stall only changes the
// return value at the end.
int FakeController::Control(const emulation::ControlSetup& setup, uint8_t* data) {
  std::lock_guard lock(mutex_);
  RecordedSetup record;
  record.requestType = setup.requestType;
  record.request = setup.request;
  record.value = setup.value;
  record.index = setup.index;
  record.length = setup.length;
  // For an OUT request the whole data stage counts as accepted.
  int actual = setup.length;
  if ((setup.requestType & kDirectionIn) != 0) {
    // An IN request gets at most wLength bytes of the answer. For example, answer {1,2,3,4,5,6}
    // with wLength 6 yields 6, and an empty answer yields 0, a zero-byte data stage.
    actual = static_cast<int>(std::min<size_t>(controlAnswer_.size(), setup.length));
    std::copy_n(controlAnswer_.begin(), actual, data);
  } else {
    record.sent.assign(data, data + setup.length);
  }
  setups_.push_back(record);
  return stalled_.count(0) != 0 ? -EPIPE : actual;
}

int FakeController::BulkOut(int endpointIndex, const uint8_t* data, int length) {
  std::lock_guard lock(mutex_);
  // The model is called with an index into the descriptor's endpoint list; converting it to an
  // address lets the tests key everything by address.
  const uint8_t endpoint = emulation::kEndpointAddresses[static_cast<size_t>(endpointIndex)];
  if (stalled_.count(endpoint) != 0) return -EPIPE;
  // Appends rather than replaces, so a write that arrives split into several transfers is seen as
  // one byte sequence.
  written_[endpoint].insert(written_[endpoint].end(), data, data + length);
  return length;
}

int FakeController::BulkIn(int endpointIndex, uint8_t* buffer, int length) {
  std::lock_guard lock(mutex_);
  const uint8_t endpoint = emulation::kEndpointAddresses[static_cast<size_t>(endpointIndex)];
  if (stalled_.count(endpoint) != 0) return -EPIPE;
  auto& queue = replies_[endpoint];
  if (queue.empty()) return emulation::kNothingYet;  // the host times out and discards
  // A reply longer than the buffer is cut: a 16-byte reply read into 8 bytes returns 8, and
  // pop_front drops the other 8.
  const int actual = static_cast<int>(std::min<size_t>(queue.front().size(), length));
  std::copy_n(queue.front().begin(), actual, buffer);
  queue.pop_front();
  return actual;
}

}  // namespace wirebridge::testing
