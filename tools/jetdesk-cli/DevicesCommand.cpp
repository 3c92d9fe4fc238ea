// devices: every USB device as the plotter search sees it, and the plotter's ids saved.

#include <wirebridge.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "JobSetup.h"
#include "config/PlotterUsbIds.h"

namespace jetdesk::cli {
namespace {

// Devices described in one go; more are asked for again.
constexpr size_t kUsualDeviceCount = 64;
// In a USB endpoint address the high bit marks the IN direction, from device to host.
constexpr uint8_t kEndpointDirectionIn = 0x80;

// "plotter"; else interface 0's class and pipe directions ("class08:in,out"); "none"
// without an interface 0.
std::string ShapeText(const WirebridgeDevice& device) {
  // A plotter shape wins over the class; a negative interfaceClass means the device has no
  // interface 0.
  if (device.plotterShape != 0) return "plotter";
  if (device.interfaceClass < 0) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "class%02x", static_cast<unsigned>(device.interfaceClass));
  std::string shape = text;
  // endpointCount may be larger than the stored array, so only the first WIREBRIDGE_MAX_ENDPOINTS
  // addresses are read. For example, class 8 with addresses 0x81 and 0x02 gives "class08:in,out".
  const size_t described = std::min<size_t>(device.endpointCount, WIREBRIDGE_MAX_ENDPOINTS);
  for (size_t e = 0; e < described; ++e) {
    shape += e == 0 ? ":" : ",";
    shape += (device.endpointAddresses[e] & kEndpointDirectionIn) != 0 ? "in" : "out";
  }
  return shape;
}

// 1 means the plotter answered the presence check, 0 means it did not, and -2 means the device was
// busy. Any other value prints "-".
const char* PresenceText(int8_t presence) {
  switch (presence) {
    case 1:
      return "yes";
    case 0:
      return "no";
    case -2:
      return "busy";
    default:
      return "-";
  }
}

std::string PlaceText(const WirebridgeDevice& device) {
  char text[16];
  // Bus 1, address 5 prints as "001:005".
  std::snprintf(text, sizeof text, "%03u:%03u", device.bus, device.address);
  return text;
}

PlotterUsbIds IdsOf(const WirebridgeDevice& device) {
  return {device.vendorId, device.productId};
}

// Every device, asked as the search would ask; nullopt when USB cannot be read.
std::optional<std::vector<WirebridgeDevice>> ListDevices() {
  std::vector<WirebridgeDevice> devices(kUsualDeviceCount);
  // The call returns the total count, which can exceed the space given. For example, 70 devices
  // against 64 slots returns 70, so the vector grows to 70 and the call is made again.
  int32_t count = Ex_ListDevices(devices.data(), static_cast<int32_t>(devices.size()));
  if (count > static_cast<int32_t>(devices.size())) {
    devices.resize(static_cast<size_t>(count));
    count = Ex_ListDevices(devices.data(), count);
  }
  if (count < 0) return std::nullopt;
  // The min guards against a count that grew between the two calls. Without it, the resize would
  // read past what was filled.
  devices.resize(std::min(devices.size(), static_cast<size_t>(count)));
  return devices;
}

int SaveOnePlotter(const std::vector<PlotterUsbIds>& plotters,
                   const std::filesystem::path& configPath) {
  // Distinct kinds of ids are counted here, not devices. Two attached plotters with the same ids
  // still count as one and can be saved.
  if (plotters.size() != 1) {
    std::fprintf(stderr,
                 plotters.empty()
                     ? "jetdesk-cli: devices --save: no plotter answered; nothing saved\n"
                     : "jetdesk-cli: devices --save: plotters of %zu kinds answered; nothing "
                       "saved (write the one to use into [USB] of config.ini)\n",
                 plotters.size());
    return kExitFailed;
  }
  if (!SavePlotterUsbIds(configPath, plotters.front())) {
    std::fprintf(stderr, "jetdesk-cli: cannot write %s\n", configPath.c_str());
    return kExitFailed;
  }
  std::printf("saved: %s in %s\n", UsbIdsText(plotters.front()).c_str(), configPath.c_str());
  return kExitOk;
}

}  // namespace

int RunDevices(CommandSetup& setup, const DevicesOptions& options) {
  const std::filesystem::path& configPath = setup.options.configPath;
  const std::optional<PlotterUsbIds> configured = LoadPlotterUsbIds(configPath);
  // The configured ids go to the library before listing, so the presence answers come out as the
  // plotter search would get them with this configuration.
  if (configured) Ex_SetPlotterIds(configured->vendor, configured->product);
  const std::optional<std::vector<WirebridgeDevice>> devices = ListDevices();
  if (!devices) {
    std::fprintf(stderr, "jetdesk-cli: the USB devices cannot be listed\n");
    return kExitFailed;
  }
  std::vector<PlotterUsbIds> plotterKinds;  // ids of the devices that answered, each once
  bool configuredPresent = false;
  for (const WirebridgeDevice& device : *devices) {
    const PlotterUsbIds ids = IdsOf(device);
    std::printf("%s %s shape=%s presence=%s access=%s\n", PlaceText(device).c_str(),
                UsbIdsText(ids).c_str(), ShapeText(device).c_str(), PresenceText(device.presence),
                device.accessible != 0 ? "yes" : "no");
    configuredPresent = configuredPresent || (configured && *configured == ids);
    // Only devices that answered presence with 1 are recorded, each pair of ids once.
    if (device.presence == 1 &&
        std::find(plotterKinds.begin(), plotterKinds.end(), ids) == plotterKinds.end()) {
      plotterKinds.push_back(ids);
    }
    // This line is for a device that has the plotter's shape but cannot be opened by this user.
    if (device.plotterShape != 0 && device.accessible == 0) {
      std::printf(
          "%s %s: this user may not open it; Drivekit (\"安装驱动\") gives the plotter to "
          "group plugdev\n",
          PlaceText(device).c_str(), UsbIdsText(ids).c_str());
    }
  }
  if (devices->empty()) std::printf("no USB devices\n");
  if (configured) {
    std::printf("configured: %s (%s)\n", UsbIdsText(*configured).c_str(),
                configuredPresent ? "attached" : "not attached: the plotter is searched for");
  }
  // This second pass names every answering device by its place, even devices that share ids.
  for (const WirebridgeDevice& device : *devices) {
    if (device.presence == 1) {
      std::printf("plotter: %s %s\n", PlaceText(device).c_str(), UsbIdsText(IdsOf(device)).c_str());
    }
  }
  if (plotterKinds.empty()) std::printf("no plotter found\n");
  // With --save the outcome of the save decides the exit status. Without it, the status is 0 only
  // when some device answered.
  if (options.save) return SaveOnePlotter(plotterKinds, configPath);
  return plotterKinds.empty() ? kExitFailed : kExitOk;
}

}  // namespace jetdesk::cli
