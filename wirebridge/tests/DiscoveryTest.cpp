// How the library finds the plotter among other USB devices, with libusb, against devices
// emulated under umockdev: controllers that answer the presence request, a device of
// another shape and a silent one of the plotter's shape. What the library learns stays in
// the process (the ids found, the ids configured, the environment read once), so every
// case runs in a process of its own, with its own devices plugged before the first call.

#include <gtest/gtest.h>
#include <umockdev.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "DecoyDevice.h"
#include "FakeController.h"
#include "UmockdevPreload.h"
#include "wirebridge.h"

namespace wirebridge::testing {
namespace {

using emulation::DecoyDevice;
using emulation::DecoyKind;

constexpr int32_t kReplyPipe = 0;
constexpr int32_t kCommandPipe = 1;
constexpr uint8_t kNotThePresenceAnswer = 'X';
constexpr uint8_t kMassStorageClass = 0x08;

UMockdevTestbed* testbed = nullptr;

struct UsbIds {
  uint16_t vendor = 0;   // idVendor
  uint16_t product = 0;  // idProduct
};

constexpr UsbIds kPlotterIds = {0x1234, 0x5678};
constexpr UsbIds kOtherPlotterIds = {0x1234, 0x5679};
constexpr UsbIds kBuiltInIds = {WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID};
constexpr UsbIds kAbsentIds = {0xABCD, 0xEF01};

class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool used = false;
    ASSERT_FALSE(used) << "each case needs a process of its own; run one per process, as "
                          "ctest does";
    used = true;
  }

  // The devices stay plugged until the process ends: the library may still hold them.
  static FakeController& PlugController(uint8_t deviceNumber, UsbIds ids,
                                        uint8_t presenceAnswer = WIREBRIDGE_PRESENCE_ANSWER) {
    auto* controller = new FakeController(deviceNumber);
    controller->SetControlAnswer({presenceAnswer});
    controller->Plug(testbed, ids.vendor, ids.product);
    return *controller;
  }
  static DecoyDevice& PlugDecoy(DecoyKind kind, uint8_t deviceNumber) {
    auto* decoy = new DecoyDevice(kind, deviceNumber);
    decoy->Plug(testbed);
    return *decoy;
  }
};

// What every device that is not the plotter in use must have been spared.
void ExpectNothingWritten(emulation::UsbTraffic traffic) {
  EXPECT_EQ(traffic.writes, 0);
  EXPECT_EQ(traffic.bytesWritten, 0);
}

TEST_F(Discovery, ThePlotterIsFoundBehindDecoysAndOnlyItIsWrittenTo) {
  DecoyDevice& otherShape = PlugDecoy(DecoyKind::kOtherShape, 2);
  DecoyDevice& silent = PlugDecoy(DecoyKind::kSilent, 3);
  FakeController& plotter = PlugController(4, kPlotterIds);

  uint8_t value = 0;
  EXPECT_EQ(Ex_Vender_Read(&value), 0);
  EXPECT_EQ(value, WIREBRIDGE_PRESENCE_ANSWER);
  const std::vector<uint8_t> command = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(Ex_WriteData(kCommandPipe, command.data(), 9, 1000), 0);
  EXPECT_EQ(Ex_Vender_ScanOrPrint(0, 17), 0);
  const std::vector<uint8_t> reply(16, 0x5A);
  plotter.QueueReply(kReplyEndpoint, reply);
  std::vector<uint8_t> received(16);
  EXPECT_EQ(Ex_ReadData(kReplyPipe, received.data(), 16, 1000), 16);

  EXPECT_EQ(plotter.Written(kCommandEndpoint), command);
  EXPECT_EQ(received, reply);
  ASSERT_FALSE(plotter.Setups().empty());
  EXPECT_EQ(plotter.Setups().back().index, 0x0471);  // the announcement
  EXPECT_EQ(plotter.Traffic().writes, 2);
  EXPECT_EQ(plotter.Traffic().bytesWritten, 9 + 6);  // the command, the announcement
  EXPECT_EQ(otherShape.Traffic().ioctls, 0);
  EXPECT_GT(silent.Traffic().ioctls, 0);
  ExpectNothingWritten(silent.Traffic());
  // Asked once; the plotter found is taken again without searching again.
  EXPECT_EQ(silent.Traffic().controlRequests, 1);
}

// Two plotters, A at device number 2 and B at 3: which one the transfers reach.
struct ChoiceCase {
  const char* name;
  UsbIds a;                          // ids of A
  UsbIds b;                          // ids of B
  uint8_t answerOfA;                 // what A answers the presence request
  const char* environment;           // JETDESK_WIREBRIDGE_DEVICE; nullptr: unset
  std::optional<UsbIds> configured;  // given to Ex_SetPlotterIds
  bool bIsTaken;                     // the transfers reach B, not A
};

const ChoiceCase kChoiceCases[] = {
    {"FirstByDeviceNumber", kPlotterIds, kOtherPlotterIds, '!', nullptr, std::nullopt, false},
    {"ConfiguredIdsFirst", kPlotterIds, kOtherPlotterIds, '!', nullptr, kOtherPlotterIds, true},
    {"AbsentConfiguredIdsLeaveTheSearch", kPlotterIds, kOtherPlotterIds, '!', nullptr, kAbsentIds,
     false},
    {"BuiltInIdsFirst", kPlotterIds, kBuiltInIds, '!', nullptr, std::nullopt, true},
    {"EnvironmentOverConfigured", kPlotterIds, kOtherPlotterIds, '!', "1234:5679", kPlotterIds,
     true},
    {"AnotherAnswerIsPassedOver", kPlotterIds, kOtherPlotterIds, kNotThePresenceAnswer, nullptr,
     std::nullopt, true},
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
  *out << c.name;
}

class PlotterChoice : public Discovery, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(PlotterChoice, TransfersReachTheChosenPlotterOnly) {
  const ChoiceCase& c = GetParam();
  if (c.environment != nullptr) setenv("JETDESK_WIREBRIDGE_DEVICE", c.environment, 1);
  FakeController& a = PlugController(2, c.a, c.answerOfA);
  FakeController& b = PlugController(3, c.b);
  if (c.configured) {
    ASSERT_EQ(Ex_SetPlotterIds(c.configured->vendor, c.configured->product), 0);
  }

  const std::vector<uint8_t> command = {9, 8, 7};
  EXPECT_EQ(Ex_WriteData(kCommandPipe, command.data(), 3, 1000), 0);

  FakeController& taken = c.bIsTaken ? b : a;
  FakeController& passed = c.bIsTaken ? a : b;
  EXPECT_EQ(taken.Written(kCommandEndpoint), command);
  ExpectNothingWritten(passed.Traffic());
}

INSTANTIATE_TEST_SUITE_P(Cases, PlotterChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// One row of Ex_ListDevices as it should be.
struct ExpectedRow {
  uint8_t address;                 // device number
  UsbIds ids;                      // its ids
  int16_t interfaceClass;          // of interface 0
  std::vector<uint8_t> endpoints;  // addresses, in order
  uint8_t plotterShape;            // 1: the plotter's
  int8_t presence;                 // 1 answered '!', 0 no, -1 not asked
};

void ExpectRow(const WirebridgeDevice& device, const ExpectedRow& row) {
  SCOPED_TRACE(static_cast<int>(row.address));
  EXPECT_EQ(device.bus, 1);
  EXPECT_EQ(device.address, row.address);
  EXPECT_EQ(device.vendorId, row.ids.vendor);
  EXPECT_EQ(device.productId, row.ids.product);
  EXPECT_EQ(device.interfaceClass, row.interfaceClass);
  ASSERT_EQ(device.endpointCount, row.endpoints.size());
  EXPECT_EQ(std::vector<uint8_t>(device.endpointAddresses,
                                 device.endpointAddresses + device.endpointCount),
            row.endpoints);
  EXPECT_EQ(device.plotterShape, row.plotterShape);
  EXPECT_EQ(device.presence, row.presence);
  EXPECT_EQ(device.accessible, 1);
}

TEST_F(Discovery, ListDevicesDescribesAndAsksEveryDevice) {
  DecoyDevice& otherShape = PlugDecoy(DecoyKind::kOtherShape, 2);
  DecoyDevice& silent = PlugDecoy(DecoyKind::kSilent, 3);
  FakeController& first = PlugController(4, kPlotterIds);
  FakeController& second = PlugController(5, kOtherPlotterIds);
  const std::vector<uint8_t> plotterEndpoints(emulation::kEndpointAddresses.begin(),
                                              emulation::kEndpointAddresses.end());
  const ExpectedRow rows[] = {
      {2, {0x1209, 0x0001}, kMassStorageClass, {0x81, 0x02}, 0, -1},
      {3, {0x1209, 0x0002}, 0xFF, plotterEndpoints, 1, 0},
      {4, kPlotterIds, 0xFF, plotterEndpoints, 1, 1},
      {5, kOtherPlotterIds, 0xFF, plotterEndpoints, 1, 1},
  };

  std::vector<WirebridgeDevice> devices(std::size(rows) + 1);
  ASSERT_EQ(Ex_ListDevices(devices.data(), static_cast<int32_t>(devices.size())),
            static_cast<int32_t>(std::size(rows)));
  for (size_t i = 0; i < std::size(rows); ++i) ExpectRow(devices[i], rows[i]);

  // Only as many as there is room for are described; all are counted.
  WirebridgeDevice untouched{};
  untouched.address = 0xEE;
  devices.assign(3, untouched);
  EXPECT_EQ(Ex_ListDevices(devices.data(), 2), 4);
  EXPECT_EQ(devices[1].address, 3);
  EXPECT_EQ(devices[2].address, 0xEE);
  EXPECT_EQ(Ex_ListDevices(nullptr, 0), 4);
  EXPECT_EQ(Ex_ListDevices(nullptr, 1), -1);
  EXPECT_EQ(Ex_ListDevices(devices.data(), -1), -1);

  EXPECT_EQ(otherShape.Traffic().ioctls, 0);
  for (emulation::UsbTraffic traffic : {silent.Traffic(), first.Traffic(), second.Traffic()}) {
    ExpectNothingWritten(traffic);
  }
}

// Without a plotter: only the decoys, or no device at all.
struct AbsenceCase {
  const char* name;
  bool decoys;  // the two decoys are plugged
};

const AbsenceCase kAbsenceCases[] = {{"OnlyDecoys", true}, {"NoDevice", false}};

void PrintTo(const AbsenceCase& c, std::ostream* out) {
  *out << c.name;
}

class NoPlotter : public Discovery, public ::testing::WithParamInterface<AbsenceCase> {};

TEST_P(NoPlotter, EveryCallFailsAndTheListShowsWhatIsThere) {
  DecoyDevice* otherShape = nullptr;
  DecoyDevice* silent = nullptr;
  if (GetParam().decoys) {
    otherShape = &PlugDecoy(DecoyKind::kOtherShape, 2);
    silent = &PlugDecoy(DecoyKind::kSilent, 3);
  }
  uint8_t buffer[17] = {};
  uint8_t value = 0x55;
  EXPECT_EQ(Ex_ReadData(kReplyPipe, buffer, 16, 100), -1);
  EXPECT_EQ(Ex_WriteData(kCommandPipe, buffer, 9, 100), -1);
  EXPECT_EQ(Ex_Vender_ScanOrPrint(0, 17), -1);
  EXPECT_EQ(Ex_Vender_Read(&value), -1);
  EXPECT_EQ(value, 0x55);
  EXPECT_EQ(Ex_Vender_E2prom(0, 0, 0), -1);
  EXPECT_EQ(Ex_ListDevices(nullptr, 0), GetParam().decoys ? 2 : 0);

  if (GetParam().decoys) {
    EXPECT_EQ(otherShape->Traffic().ioctls, 0);
    ExpectNothingWritten(silent->Traffic());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoPlotter, ::testing::ValuesIn(kAbsenceCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace wirebridge::testing

int main(int argc, char** argv) {
  using namespace wirebridge::testing;
  EnterMockEnvironment(argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Made before the library first looks at USB; each case plugs its own devices into it.
  testbed = umockdev_testbed_new();
  return RUN_ALL_TESTS();
}
