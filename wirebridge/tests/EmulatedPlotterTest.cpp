// The whole library, libusb included, against a plotter emulated under umockdev. The test
// program re-executes itself with the umockdev preload (EnterMockEnvironment).

#include <gtest/gtest.h>
#include <umockdev.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "FakeController.h"
#include "UmockdevPreload.h"
#include "wirebridge.h"

namespace wirebridge::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Pipe numbers are indices into interface 0's endpoints in descriptor order, matching
// kReplyEndpoint, kCommandEndpoint and kRasterEndpoint.
constexpr int32_t kReplyPipe = 0;
constexpr int32_t kCommandPipe = 1;
constexpr int32_t kRasterPipe = 3;
constexpr int32_t kShortTimeoutMs = 50;  // ms; keeps the time-out cases quick
constexpr int32_t kRasterPacketBytes = 64512;

// Created once in main before any test runs and never freed; SetUp resets the controller so no
// test sees an earlier test's replies, stalls or counts.
UMockdevTestbed* testbed = nullptr;
FakeController* plotter = nullptr;

class EmulatedPlotter : public ::testing::Test {
 protected:
  void SetUp() override { plotter->Reset(); }
};

// Deterministic filler whose byte i is (seed + 7*i) mod 256, e.g. seed 1 gives 1, 8, 15, …, so a
// misplaced chunk changes the comparison.
std::vector<uint8_t> Pattern(size_t length, uint8_t seed) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
  return bytes;
}

// Writes to pipes 1 and 3 and reads pipe 0, then checks that each landed on the endpoint at that
// descriptor index.
TEST_F(EmulatedPlotter, PipesAreEndpointsInDescriptorOrder) {
  const std::vector<uint8_t> command = Pattern(9, 1);
  const std::vector<uint8_t> raster = Pattern(kRasterPacketBytes, 2);
  const std::vector<uint8_t> reply = Pattern(16, 3);
  plotter->QueueReply(kReplyEndpoint, reply);

  EXPECT_EQ(Ex_WriteData(kCommandPipe, command.data(), 9, 1000), 0);
  EXPECT_EQ(Ex_WriteData(kRasterPipe, raster.data(), kRasterPacketBytes, 1000), 0);
  std::vector<uint8_t> received(16);
  EXPECT_EQ(Ex_ReadData(kReplyPipe, received.data(), 16, 1000), 16);

  EXPECT_EQ(received, reply);
  EXPECT_EQ(plotter->Written(kCommandEndpoint), command);
  EXPECT_EQ(plotter->Written(kRasterEndpoint), raster);  // however libusb splits it
}

// A read on an OUT pipe, a write on an IN pipe, and indices 4 and -1 are all expected to return -1
// without waiting out the timeout.
TEST_F(EmulatedPlotter, PipesOfTheWrongDirectionOrOutOfRangeFail) {
  uint8_t buffer[16] = {};
  EXPECT_EQ(Ex_ReadData(kCommandPipe, buffer, 16, kShortTimeoutMs), -1);
  EXPECT_EQ(Ex_WriteData(kReplyPipe, buffer, 16, kShortTimeoutMs), -1);
  EXPECT_EQ(Ex_WriteData(4, buffer, 16, kShortTimeoutMs), -1);
  EXPECT_EQ(Ex_ReadData(-1, buffer, 16, kShortTimeoutMs), -1);
}

struct AnnouncementCase {
  int32_t length;
  uint8_t requestType;
  uint16_t index;
  std::vector<uint8_t> sent;
};

// The 16-byte announcement is expected as an IN request to 0x0473 with nothing sent. Lengths 17
// and 64512 are expected as OUT requests to 0x0471 carrying three 0xFF, then the length in three
// little-endian bytes: 17 gives 11 00 00, and 64512 (0xFC00) gives 00 FC 00.
TEST_F(EmulatedPlotter, AnnouncementsUseTheControllersLayouts) {
  const AnnouncementCase cases[] = {
      {16, 0xC0, 0x0473, {}},
      {17, 0x40, 0x0471, {0xFF, 0xFF, 0xFF, 0x11, 0x00, 0x00}},
      {kRasterPacketBytes, 0x40, 0x0471, {0xFF, 0xFF, 0xFF, 0x00, 0xFC, 0x00}},
  };
  // Six answer bytes let the IN case complete its full six-byte data stage.
  plotter->SetControlAnswer({1, 2, 3, 4, 5, 6});
  for (const AnnouncementCase& c : cases) EXPECT_EQ(Ex_Vender_ScanOrPrint(0, c.length), 0);
  const std::vector<RecordedSetup> setups = plotter->Setups();
  ASSERT_EQ(setups.size(), std::size(cases));
  for (size_t i = 0; i < setups.size(); ++i) {
    SCOPED_TRACE(cases[i].length);
    EXPECT_EQ(setups[i].requestType, cases[i].requestType);
    EXPECT_EQ(setups[i].request, 0x0C);
    EXPECT_EQ(setups[i].value, 0);
    EXPECT_EQ(setups[i].index, cases[i].index);
    EXPECT_EQ(setups[i].length, 6);
    EXPECT_EQ(setups[i].sent, cases[i].sent);
  }
}

TEST_F(EmulatedPlotter, VendorReadDeliversTheControllersByte) {
  plotter->SetControlAnswer({0x21});
  uint8_t value = 0;
  EXPECT_EQ(Ex_Vender_Read(&value), 0);
  EXPECT_EQ(value, 0x21);
  const std::vector<RecordedSetup> setups = plotter->Setups();
  ASSERT_EQ(setups.size(), 1u);
  EXPECT_EQ(setups[0].requestType, 0xC0);
  EXPECT_EQ(setups[0].request, 0x0C);
  EXPECT_EQ(setups[0].index, 0x0472);
  EXPECT_EQ(setups[0].length, 1);
}

TEST_F(EmulatedPlotter, VendorReadWithoutAnAnswerFails) {
  uint8_t value = 0x55;
  EXPECT_EQ(Ex_Vender_Read(&value), -1);  // the controller sent no byte
  // The output byte stays untouched when the call fails.
  EXPECT_EQ(value, 0x55);
}

TEST_F(EmulatedPlotter, AQuietReplyPipeTimesOutWithZeroBytes) {
  uint8_t buffer[16] = {};
  const auto start = Clock::now();
  // A timeout is reported as 0 bytes, not as -1.
  EXPECT_EQ(Ex_ReadData(kReplyPipe, buffer, 16, kShortTimeoutMs), 0);
  EXPECT_GE(Clock::now() - start, milliseconds(kShortTimeoutMs));
  // The pending transfer was cancelled exactly once.
  EXPECT_EQ(plotter->Discards(), 1);
  // The cancelled transfer leaves the device usable.
  plotter->QueueReply(kReplyEndpoint, Pattern(16, 9));
  EXPECT_EQ(Ex_ReadData(kReplyPipe, buffer, 16, 1000), 16);
}

TEST_F(EmulatedPlotter, AStalledPipeOrRequestFails) {
  uint8_t buffer[16] = {};
  plotter->SetStalled(kRasterEndpoint, true);
  EXPECT_EQ(Ex_WriteData(kRasterPipe, buffer, 16, 1000), -1);
  plotter->SetStalled(kReplyEndpoint, true);
  plotter->QueueReply(kReplyEndpoint, Pattern(16, 1));
  EXPECT_EQ(Ex_ReadData(kReplyPipe, buffer, 16, 1000), -1);
  // Stalling address 0 makes the controller fail control requests after recording them.
  plotter->SetStalled(0, true);
  EXPECT_EQ(Ex_Vender_ScanOrPrint(0, 17), -1);
  uint8_t value = 0;
  // An answer is supplied so that this failure can only come from the stall, not from a missing
  // byte.
  plotter->SetControlAnswer({0x21});
  EXPECT_EQ(Ex_Vender_Read(&value), -1);

  // Clearing one endpoint's stall is enough for writes there to succeed again.
  plotter->SetStalled(kRasterEndpoint, false);
  EXPECT_EQ(Ex_WriteData(kRasterPipe, buffer, 16, 1000), 0);
}

// No replies are queued, so all ten reads time out after 20 ms; the controller must see exactly
// ten discards, never more than one transfer pending, and at most one claim.
TEST_F(EmulatedPlotter, TwoThreadsNeverShareTheDevice) {
  constexpr int kCallsPerThread = 5;
  auto caller = [] {
    uint8_t buffer[16] = {};
    for (int i = 0; i < kCallsPerThread; ++i) {
      Ex_Vender_ScanOrPrint(0, 16);
      Ex_ReadData(kReplyPipe, buffer, 16, 20);  // stays in flight until it times out
    }
  };
  std::thread first(caller);
  std::thread second(caller);
  first.join();
  second.join();
  EXPECT_EQ(plotter->Discards(), 2 * kCallsPerThread);
  EXPECT_EQ(plotter->MaxUrbsInFlight(), 1);
  EXPECT_LE(plotter->MaxClaims(), 1);
}

TEST_F(EmulatedPlotter, EepromIsNeverReachable) {
  EXPECT_EQ(Ex_Vender_E2prom(1, 2, 3), -1);
}

// Reported, not asserted: what a raster packet costs with the cached handle or with
// per-call open (JETDESK_WIREBRIDGE_CACHE=0).
TEST_F(EmulatedPlotter, RasterPacketCost) {
  // Each iteration is one announcement plus one full raster packet; an ASSERT inside the loop
  // stops at the first failure.
  constexpr int kPackets = 50;
  const std::vector<uint8_t> raster = Pattern(kRasterPacketBytes, 4);
  const auto start = Clock::now();
  for (int i = 0; i < kPackets; ++i) {
    ASSERT_EQ(Ex_Vender_ScanOrPrint(0, kRasterPacketBytes), 0);
    ASSERT_EQ(Ex_WriteData(kRasterPipe, raster.data(), kRasterPacketBytes, 1000), 0);
  }
  // Average time per iteration in microseconds, i.e. the total divided by 50.
  const auto each =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start) / kPackets;
  // The variable is read only to label the printed line.
  const char* cache = std::getenv("JETDESK_WIREBRIDGE_CACHE");
  RecordProperty("microseconds_per_packet", static_cast<int>(each.count()));
  std::printf("announcement + 64512-byte packet: %lld us (cache %s)\n",
              static_cast<long long>(each.count()), cache != nullptr ? cache : "default, on");
}

// Last, since it takes the plotter away and puts it back.
TEST_F(EmulatedPlotter, WithoutAPlotterEveryCallFailsPromptly) {
  // The plotter is gone until the Plug call at the end of this test.
  plotter->Unplug(testbed);
  uint8_t buffer[16] = {};
  uint8_t value = 0;
  const auto start = Clock::now();
  EXPECT_EQ(Ex_ReadData(kReplyPipe, buffer, 16, 1000), -1);
  EXPECT_EQ(Ex_WriteData(kCommandPipe, buffer, 9, 1000), -1);
  EXPECT_EQ(Ex_Vender_ScanOrPrint(0, 17), -1);
  EXPECT_EQ(Ex_Vender_Read(&value), -1);
  EXPECT_EQ(Ex_Vender_E2prom(0, 0, 0), -1);
  // Five calls with 1000 ms timeouts must together finish in under half a second, so a missing
  // device may not wait out any timeout.
  EXPECT_LT(Clock::now() - start, milliseconds(500));

  // Put back for whatever runs after; whether the library sees a device plugged in again
  // depends on the testbed delivering the hot-plug event, which it does not reliably.
  plotter->Plug(testbed, WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID);
}

}  // namespace
}  // namespace wirebridge::testing

int main(int argc, char** argv) {
  using namespace wirebridge::testing;
  // Runs before InitGoogleTest strips gtest flags from argv, so the re-executed program receives
  // the original arguments.
  EnterMockEnvironment(argv);
  ::testing::InitGoogleTest(&argc, argv);
  testbed = umockdev_testbed_new();
  plotter = new FakeController;
  // The plotter is plugged in before any test calls the library.
  plotter->Plug(testbed, WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID);
  // The testbed and the controller outlive every call; the library may still hold the
  // device when the process ends.
  return RUN_ALL_TESTS();
}
