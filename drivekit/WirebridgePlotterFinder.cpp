#include "WirebridgePlotterFinder.h"

#include <algorithm>
#include <vector>

namespace jetdesk::drivekit {
namespace {

// Room for the first listing, in devices: more than most computers have attached, so one
// listing (which asks every plotter-shaped device the presence request) is usually enough.
constexpr int32_t kFirstCapacity = 64;
// Listings before giving up when each finds more devices than the one before made room for.
constexpr int kListAttempts = 3;

// The library's presence value of a device that answered '!'.
constexpr int8_t kAnsweredPresence = 1;

std::optional<FoundPlotter> FirstAnswering(const std::vector<WirebridgeDevice>& devices) {
  const auto answered = std::find_if(devices.begin(), devices.end(), [](const auto& device) {
    return device.presence == kAnsweredPresence;
  });
  if (answered == devices.end()) return std::nullopt;
  return FoundPlotter{{answered->vendorId, answered->productId}, answered->bus, answered->address};
}

}  // namespace

PlotterSearch WirebridgePlotterFinder::FindPlotter() {
  std::vector<WirebridgeDevice> devices(kFirstCapacity);
  for (int attempt = 0; attempt < kListAttempts; ++attempt) {
    const int32_t count = listDevices_(devices.data(), static_cast<int32_t>(devices.size()));
    if (count < 0) return {};
    const bool complete = static_cast<size_t>(count) <= devices.size();
    devices.resize(static_cast<size_t>(count));
    if (complete) return PlotterSearch{true, FirstAnswering(devices)};
  }
  return {};
}

}  // namespace jetdesk::drivekit
