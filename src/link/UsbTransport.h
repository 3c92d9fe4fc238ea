#pragma once
// The four working calls of the plotter's USB library, as a seam: the real library on a
// real plotter, or the virtual plotter in tests and when no plotter is attached.

#include <cstdint>

namespace jetdesk {

// Pipes by their index in alternate setting 0 of interface 0.
inline constexpr int32_t kReplyPipe = 0;    // 16-byte replies of the controller
inline constexpr int32_t kCommandPipe = 1;  // command packets
inline constexpr int32_t kRasterPipe = 3;   // frame data

class UsbTransport {
 public:
  virtual ~UsbTransport() = default;
  // Bulk read of up to `length` bytes from pipe `pipe`. Returns -1 on failure, else the
  // bytes received (0 after a time-out of `timeoutMs`).
  virtual int32_t ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) = 0;
  // Bulk write of `length` bytes to pipe `pipe`. Returns -1 on failure, else 0 (also
  // after a time-out of `timeoutMs`).
  virtual int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                            int32_t timeoutMs) = 0;
  // Vendor request announcing the length of the next bulk transfer (only its low 16
  // bits reach the device). Returns -1 on failure, else 0.
  virtual int32_t VenderScanOrPrint(int32_t ignored, int32_t announcedLength) = 0;
  // Vendor request reading one byte (the presence probe). Returns -1 on failure, else 0.
  virtual int32_t VenderRead(uint8_t* value) = 0;
};

}  // namespace jetdesk
