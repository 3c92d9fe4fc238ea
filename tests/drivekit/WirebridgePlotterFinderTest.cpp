// The search over the USB library's device list, with a stand-in for Ex_ListDevices that
// describes a bus of the test's making.

#include "WirebridgePlotterFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace jetdesk::drivekit {
namespace {

// The bus the stand-in lists, and what it was asked.
struct FakeBus {
  std::vector<WirebridgeDevice> devices;  // attached, by bus and device number
  size_t growthPerListing = 0;            // devices plugged in after each listing
  bool fails = false;                     // the listing fails with -1
  std::vector<int32_t> capacities;        // the capacity of every listing, in order
};

FakeBus* fakeBus = nullptr;  // the bus of the running test

// Behaves as Ex_ListDevices: fills at most `capacity` elements, returns the whole count.
int32_t ListFakeBus(WirebridgeDevice* devices, int32_t capacity) {
  fakeBus->capacities.push_back(capacity);
  if (fakeBus->fails) return -1;
  std::copy_n(fakeBus->devices.begin(),
              std::min(fakeBus->devices.size(), static_cast<size_t>(capacity)), devices);
  const auto count = static_cast<int32_t>(fakeBus->devices.size());
  fakeBus->devices.resize(fakeBus->devices.size() + fakeBus->growthPerListing);
  return count;
}

WirebridgeDevice Device(uint16_t vendor, uint16_t product, uint8_t address, int8_t presence) {
  WirebridgeDevice device{};
  device.vendorId = vendor;
  device.productId = product;
  device.bus = 1;
  device.address = address;
  device.presence = presence;
  return device;
}

class WirebridgePlotterFinderTest : public ::testing::Test {
 protected:
  void SetUp() override { fakeBus = &bus_; }
  void TearDown() override { fakeBus = nullptr; }

  PlotterSearch Search() { return WirebridgePlotterFinder(ListFakeBus).FindPlotter(); }

  FakeBus bus_;
};

TEST_F(WirebridgePlotterFinderTest, TakesTheFirstDeviceThatAnswered) {
  const WirebridgeDevice keyboard = Device(0x046D, 0xC31C, 2, -1);
  const WirebridgeDevice silent = Device(0x1209, 0x0002, 3, 0);
  const WirebridgeDevice plotter = Device(0x1234, 0x5678, 4, 1);
  const WirebridgeDevice second = Device(0x1209, 0x4A44, 5, 1);
  struct Case {
    const char* name;
    std::vector<WirebridgeDevice> devices;
    std::optional<FoundPlotter> found;
  };
  const Case cases[] = {
      {"one of several answered",
       {keyboard, silent, plotter},
       FoundPlotter{{0x1234, 0x5678}, 1, 4}},
      {"two answered", {keyboard, plotter, second}, FoundPlotter{{0x1234, 0x5678}, 1, 4}},
      {"none answered", {keyboard, silent}, std::nullopt},
      {"nothing attached", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bus_.devices = c.devices;
    const PlotterSearch search = Search();
    EXPECT_TRUE(search.listed);
    EXPECT_EQ(search.plotter, c.found);
  }
}

TEST_F(WirebridgePlotterFinderTest, AFailedListingIsNotAnEmptyBus) {
  bus_.fails = true;
  EXPECT_FALSE(Search().listed);
}

// A bus with more devices than the first listing made room for is listed again with room
// for all of them, so a plotter at the end is not missed.
TEST_F(WirebridgePlotterFinderTest, ListsAgainWhenTheBusHasMoreDevices) {
  bus_.devices.assign(100, Device(0x046D, 0xC31C, 2, -1));
  bus_.devices.push_back(Device(0x1234, 0x5678, 9, 1));
  const PlotterSearch search = Search();
  EXPECT_TRUE(search.listed);
  EXPECT_EQ(search.plotter, (FoundPlotter{{0x1234, 0x5678}, 1, 9}));
  ASSERT_EQ(bus_.capacities.size(), 2u);
  EXPECT_GE(bus_.capacities[1], 101);
}

// Devices plugged in faster than the listings can keep up: the search gives up instead of
// listing forever or reading past the room it made.
TEST_F(WirebridgePlotterFinderTest, GivesUpOnABusThatKeepsGrowing) {
  bus_.devices.assign(100, Device(0x046D, 0xC31C, 2, -1));
  bus_.growthPerListing = 50;
  EXPECT_FALSE(Search().listed);
  EXPECT_LT(bus_.capacities.size(), 10u);
}

}  // namespace
}  // namespace jetdesk::drivekit
