/*
 * Judges a device's interface 0 from its descriptors alone. HasPipeLayout checks only the first
 * four endpoints against kPipeIsIn for direction, and requires each to be bulk or interrupt.
 * HasPlotterShape adds the vendor-specific class on top of that.
 */
#include "PlotterShape.h"

#include <array>
#include <cstddef>

namespace wirebridge {

namespace {

constexpr uint8_t kTransferTypeMask = 0x03;
constexpr uint8_t kBulk = 0x02;
constexpr uint8_t kInterrupt = 0x03;
// Direction of each pipe the program uses, by index: true for IN.
constexpr std::array<bool, 4> kPipeIsIn = {true, false, true, false};

}  // namespace

bool HasPipeLayout(const InterfaceLayout& layout) {
  if (layout.endpoints.size() < kPipeIsIn.size()) return false;
  for (std::size_t i = 0; i < kPipeIsIn.size(); ++i) {
    const EndpointDescription& endpoint = layout.endpoints[i];
    const uint8_t type = endpoint.attributes & kTransferTypeMask;
    if (type != kBulk && type != kInterrupt) return false;
    // Example: address 0x81 has bit 7 set, so it is IN and fits index 0. Address 0x02 is OUT and
    // fits index 1.
    if (((endpoint.address & kEndpointDirectionIn) != 0) != kPipeIsIn[i]) return false;
  }
  return true;
}

bool HasPlotterShape(const InterfaceLayout& layout) {
  return layout.interfaceClass == kVendorSpecificClass && HasPipeLayout(layout);
}

}  // namespace wirebridge
