#pragma once
// The backend on libusb-1.0 (Linux usbfs underneath).

#include <libusb.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "PlotterShape.h"
#include "UsbBackend.h"

namespace wirebridge {

// The ids of JETDESK_WIREBRIDGE_DEVICE=vvvv:pppp; nullopt when it is unset or does not parse.
std::optional<DeviceIds> DeviceIdsFromEnvironment();

class LibusbBackend final : public UsbBackend {
 public:
  // `environmentIds`, when given, are preferred whatever the configuration names.
  explicit LibusbBackend(std::optional<DeviceIds> environmentIds);
  LibusbBackend(const LibusbBackend&) = delete;
  LibusbBackend& operator=(const LibusbBackend&) = delete;
  ~LibusbBackend() override;

  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return handle_ != nullptr; }
  void PreferIds(DeviceIds ids) override { configuredIds_ = ids; }
  int32_t ListDevices(WirebridgeDevice* devices, int32_t capacity) override;
  TransferResult Pipe(int32_t pipe, PipeDirection direction, uint8_t* data, int32_t length,
                      uint32_t timeoutMs) override;
  TransferResult Control(const SetupPacket& setup, uint8_t* data, uint32_t timeoutMs) override;

 private:
  // One attached device as its descriptors show it, before anything is opened.
  struct Sighting {
    libusb_device* device = nullptr;  // owned by the device list it came from
    DeviceIds ids;                    // its USB ids
    uint8_t bus = 0;                  // bus number
    uint8_t address = 0;              // device number on the bus
    InterfaceLayout layout;           // interface 0, alternate setting 0
  };
  // How asking one device for its presence answer went.
  enum class Presence { kAnswered, kOtherAnswer, kCannotOpen, kInUse };

  bool EnsureContext();
  // The ids tried before any search: the environment's, the configured, else the built-in.
  DeviceIds PreferredIds() const;
  // Every device of `list`, by bus and device number.
  static std::vector<Sighting> Sight(libusb_device** list, ssize_t count);
  // Opens `sighting` and claims interface 0; the handle is kept when it succeeds.
  bool Claim(const Sighting& sighting, int* error = nullptr);
  // Claims `sighting` and asks the presence request; keeps the handle only when it answered.
  Presence Ask(const Sighting& sighting);
  // Takes the first device carrying `ids` with the pipes in place.
  bool OpenByIds(const std::vector<Sighting>& sightings, DeviceIds ids);
  // Takes the first device of the plotter's shape that answers the presence request.
  bool Search(const std::vector<Sighting>& sightings);

  std::optional<DeviceIds> environmentIds_;     // JETDESK_WIREBRIDGE_DEVICE's, when set
  DeviceIds configuredIds_;                     // the configuration's; 0:0 when it names none
  std::optional<DeviceIds> foundIds_;           // ids of the plotter the search found last
  libusb_context* context_ = nullptr;           // one per process, made at the first Open
  libusb_device_handle* handle_ = nullptr;      // open device with interface 0 claimed, or null
  std::vector<EndpointDescription> endpoints_;  // of the open device's interface 0, in order
};

}  // namespace wirebridge
