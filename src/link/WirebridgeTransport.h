#pragma once
// The plotter link over the real USB library, libwirebridge.so.

#include "link/UsbTransport.h"

namespace jetdesk {

class WirebridgeTransport final : public UsbTransport {
 public:
  int32_t ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) override;
  int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                    int32_t timeoutMs) override;
  int32_t VenderScanOrPrint(int32_t ignored, int32_t announcedLength) override;
  int32_t VenderRead(uint8_t* value) override;
};

}  // namespace jetdesk
