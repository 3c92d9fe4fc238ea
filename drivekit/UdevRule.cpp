#include "UdevRule.h"

#include "wirebridge.h"

namespace jetdesk::drivekit {

PlotterUsbIds BuiltInPlotterIds() {
  return {WIREBRIDGE_VENDOR_ID, WIREBRIDGE_PRODUCT_ID};
}

std::string PlotterUdevRule(PlotterUsbIds ids) {
  // Ids as the kernel writes idVendor and idProduct in sysfs: "4A44" would never match.
  return std::string(
             "# Jetdesk marker plotter: members of group plugdev may print without root.\n"
             "# The device node is read-write for owner and group, never for others.\n"
             "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"") +
         UsbIdText(ids.vendor) + "\", ATTR{idProduct}==\"" + UsbIdText(ids.product) +
         "\", GROUP=\"" + kPlotterGroup + "\", MODE=\"" + kPlotterDeviceMode + "\"\n";
}

std::string PlotterUdevRule() {
  return PlotterUdevRule(BuiltInPlotterIds());
}

}  // namespace jetdesk::drivekit
