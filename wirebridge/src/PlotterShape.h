#pragma once
// What a plotter controller looks like from its descriptors alone: interface 0, alternate
// setting 0, vendor-specific, with the four pipes the program uses in place by index and
// direction. A device of another shape is never opened while searching for the plotter.

#include <cstdint>
#include <vector>

namespace wirebridge {

inline constexpr uint8_t kVendorSpecificClass = 0xFF;  // bInterfaceClass
inline constexpr uint8_t kEndpointDirectionIn = 0x80;  // bit of bEndpointAddress

// One endpoint descriptor of the interface.
struct EndpointDescription {
  uint8_t address = 0;     // bEndpointAddress; bit 7 set for IN
  uint8_t attributes = 0;  // bmAttributes; low two bits are the transfer type
};

// Interface 0, alternate setting 0, as the descriptors give it.
struct InterfaceLayout {
  int16_t interfaceClass = -1;  // bInterfaceClass; -1: the device has no such interface
  std::vector<EndpointDescription> endpoints;  // in descriptor order
};

// Whether `layout` has at least the four pipes, by index: 0 IN (replies), 1 OUT (commands),
// 2 IN (unused), 3 OUT (raster data), each bulk or interrupt.
bool HasPipeLayout(const InterfaceLayout& layout);
// The pipe layout on a vendor-specific interface: the shape searched for.
bool HasPlotterShape(const InterfaceLayout& layout);

}  // namespace wirebridge
