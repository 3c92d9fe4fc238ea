#include "UdevRule.h"

#include <cstdio>

#include "wirebridge.h"

namespace jetdesk::drivekit {
namespace {

// Four lowercase hex digits, as the kernel writes idVendor and idProduct in sysfs.
std::string UsbIdText(unsigned id) {
  char text[5];
  std::snprintf(text, sizeof text, "%04x", id & 0xFFFFu);
  return text;
}

}  // namespace

std::string UdevVendorId() {
  return UsbIdText(WIREBRIDGE_VENDOR_ID);
}

std::string UdevProductId() {
  return UsbIdText(WIREBRIDGE_PRODUCT_ID);
}

std::string PlotterUdevRule() {
  return std::string(
             "# Jetdesk marker plotter: members of group plugdev may print without root.\n"
             "# The device node is read-write for owner and group, never for others.\n"
             "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"") +
         UdevVendorId() + "\", ATTR{idProduct}==\"" + UdevProductId() + "\", GROUP=\"" +
         kPlotterGroup + "\", MODE=\"" + kPlotterDeviceMode + "\"\n";
}

}  // namespace jetdesk::drivekit
