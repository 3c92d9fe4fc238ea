/*
 * Supplies the behaviour behind a decoy. The constructor passes the decoy itself as the model of
 * its EmulatedUsbDevice, which then calls Control, BulkOut and BulkIn for each transfer. Both
 * kinds report vendor 0x1209 and differ in product id, shape and answers.
 */
#include "DecoyDevice.h"

#include <cerrno>

namespace wirebridge::emulation {

namespace {

constexpr uint16_t kDecoyVendor = 0x1209;
constexpr uint16_t kOtherShapeProduct = 0x0001;
constexpr uint16_t kSilentProduct = 0x0002;
constexpr uint8_t kMassStorageClass = 0x08;  // bInterfaceClass

// A silent decoy sets only its device number, so it keeps the default EmulatedUsbShape; the
// other-shape decoy replaces both the class and the endpoints.
EmulatedUsbShape ShapeOf(DecoyKind kind, uint8_t deviceNumber) {
  EmulatedUsbShape shape;
  shape.deviceNumber = deviceNumber;
  if (kind == DecoyKind::kOtherShape) {
    shape.interfaceClass = kMassStorageClass;
    shape.endpointAddresses = {0x81, 0x02};  // bulk IN, bulk OUT
  }
  return shape;
}

}  // namespace

DecoyDevice::DecoyDevice(DecoyKind kind, uint8_t deviceNumber)
    : kind_(kind), device_(*this, ShapeOf(kind, deviceNumber)) {}

std::string DecoyDevice::Plug(UMockdevTestbed* testbed) {
  return device_.Plug(testbed, Vendor(), Product());
}

void DecoyDevice::Unplug(UMockdevTestbed* testbed) {
  device_.Unplug(testbed);
}

uint16_t DecoyDevice::Vendor() const {
  return kDecoyVendor;
}

uint16_t DecoyDevice::Product() const {
  return kind_ == DecoyKind::kOtherShape ? kOtherShapeProduct : kSilentProduct;
}

const char* DecoyDevice::Description() const {
  return kind_ == DecoyKind::kOtherShape ? "other shape" : "silent";
}

int DecoyDevice::Control(const ControlSetup& /*setup*/, uint8_t* /*data*/) {
  // A storage device refuses vendor requests it does not know; the silent one never ends.
  return kind_ == DecoyKind::kOtherShape ? -EPIPE : kNothingYet;
}

// Every write is taken whole: returning the full length reports all bytes as accepted.
int DecoyDevice::BulkOut(int /*endpointIndex*/, const uint8_t* /*data*/, int length) {
  return length;
}

// Reads never answer, so they wait until the host discards them or an unplug ends them with
// ENODEV.
int DecoyDevice::BulkIn(int /*endpointIndex*/, uint8_t* /*buffer*/, int /*length*/) {
  return kNothingYet;
}

}  // namespace wirebridge::emulation
