// The plotter's shape as the search reads it from descriptors: what is taken and what is
// never opened.

#include <gtest/gtest.h>

#include "PlotterShape.h"

namespace wirebridge {
namespace {

// USB transfer-type values as found in an endpoint's bmAttributes.
constexpr uint8_t kBulk = 0x02;
constexpr uint8_t kInterrupt = 0x03;
constexpr uint8_t kIsochronous = 0x01;

// One layout with the result expected from each predicate.
struct ShapeCase {
  const char* name;
  InterfaceLayout layout;
  bool pipes;    // HasPipeLayout
  bool plotter;  // HasPlotterShape
};

// The cases show that HasPipeLayout needs at least four endpoints, with index 0 bulk or interrupt
// IN, 1 OUT, 2 IN and 3 OUT. It rejects isochronous pipes and ignores endpoints after the fourth.
// HasPlotterShape also needs class 0xFF: mass storage class 0x08 passes the first predicate but
// fails the second. A class of -1 stands for a missing interface 0.
TEST(PlotterShape, NeedsTheFourPipesByIndexAndDirectionOnAVendorInterface) {
  const std::vector<EndpointDescription> plotterPipes = {
      {0x81, kBulk}, {0x02, kBulk}, {0x85, kBulk}, {0x06, kBulk}};
  std::vector<EndpointDescription> withMore = plotterPipes;
  withMore.push_back({0x87, kInterrupt});
  const ShapeCase cases[] = {
      {"plotter", {0xFF, plotterPipes}, true, true},
      {"interrupt pipes",
       {0xFF, {{0x81, kInterrupt}, {0x02, kBulk}, {0x85, kBulk}, {0x06, kInterrupt}}},
       true,
       true},
      {"more endpoints after the four", {0xFF, withMore}, true, true},
      {"mass storage class", {0x08, plotterPipes}, true, false},
      {"no interface 0", {-1, {}}, false, false},
      {"three endpoints", {0xFF, {{0x81, kBulk}, {0x02, kBulk}, {0x85, kBulk}}}, false, false},
      {"replies pipe OUT",
       {0xFF, {{0x01, kBulk}, {0x02, kBulk}, {0x85, kBulk}, {0x06, kBulk}}},
       false,
       false},
      {"raster pipe IN",
       {0xFF, {{0x81, kBulk}, {0x02, kBulk}, {0x85, kBulk}, {0x86, kBulk}}},
       false,
       false},
      {"isochronous pipe",
       {0xFF, {{0x81, kBulk}, {0x02, kIsochronous}, {0x85, kBulk}, {0x06, kBulk}}},
       false,
       false},
  };
  // Both predicates are checked on every case, and the case name is printed with any mismatch.
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(HasPipeLayout(c.layout), c.pipes) << c.name;
    EXPECT_EQ(HasPlotterShape(c.layout), c.plotter) << c.name;
  }
}

}  // namespace
}  // namespace wirebridge
