#pragma once
// The command/reply protocol of the plotter controller: 9-byte command packets on the
// command pipe, 16-byte replies on the reply pipe, and the record of the link's state
// that the print thread and the user interface share.

#include <array>
#include <atomic>
#include <cstdint>

#include "config/PrintConfig.h"
#include "link/PrintRun.h"
#include "link/UsbTransport.h"
#include "link/WireProtocol.h"
#include "platform/Clock.h"
#include "raster/JobGeometry.h"

namespace jetdesk {

// Size of the command and reply areas of the link record, bytes.
inline constexpr size_t kLinkAreaBytes = 64;
// lastCommand and lastReply after the areas are cleared.
inline constexpr uint8_t kNoCode = 0xFF;
// lastReply once the program has consumed a reply; lastCommand with nothing pending.
inline constexpr uint8_t kConsumed = kCmdPoll;
// Result of ReadReply when the controller kept answering "not ready".
inline constexpr int32_t kReplyNotReady = -4;

// Bits of PendingParams: parameter groups still to be sent.
enum PendingParam : uint16_t {
  kParamStartColumn = 0x001,
  kParamEndColumn = 0x002,
  kParamPaperStep = 0x004,
  kParamCorrection = 0x008,
  kParamResolution = 0x010,
  kParamJobComplete = 0x040,
  kParamSpeedLevel = 0x400,
  kParamPaperMotor = 0x800,
};
// What a job starts with, and what the print thread adds before sending them.
inline constexpr uint16_t kParamsAtHandOver = 0x0C3F;
inline constexpr uint16_t kParamsBeforeSending = 0x0C1F;

// The usual time-out of an exchange, ms.
inline constexpr int32_t kExchangeTimeoutMs = 30;

// How long an awaited reply, or the device during a job, may be missing before the link
// is reported lost, ms (the controller answers within tens of milliseconds).
inline constexpr uint64_t kLinkLostAfterMs = 30000;

// Where the controller's last reply put its raster, for readers on other threads.
struct RasterPosition {
  uint16_t x = 0;      // raster position, X
  uint16_t y = 0;      // raster position, Y
  uint32_t reply = 0;  // replies decoded so far (wraps): tells a new report from one seen
};

class ControllerLink {
 public:
  // The run's quit flag is tested inside every wait, so that closing the program is
  // prompt; the print thread driving this link sets and tests the same flag.
  ControllerLink(UsbTransport& usb, Clock& clock, PrintRun& run);
  // The run whose quit flag this link tests.
  PrintRun& SharedRun() const { return run_; }

  // Clears both areas, writes the command packet to the command pipe (retrying a failed
  // write with a 30 ms time-out) and records lastCommand. Returns 1, or 0 when the write
  // kept failing or the program is closing.
  int32_t SendCommand(uint8_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t timeoutMs);
  // Reads one reply (up to `tries` times while the controller says "not ready") and
  // decodes it. Returns 1, kReplyNotReady, or 0 without reading when not connected.
  int32_t ReadReply(int32_t tries, int32_t timeoutMs);
  // SendCommand, a 50 ms pause, then ReadReply with three tries.
  int32_t ExchangeCommand(uint8_t code, int32_t a, int32_t b, int32_t c, int32_t d,
                          int32_t timeoutMs);
  // Exchanges `code` until lastReply is `awaited` (and, with `needResult`, the exchange
  // gave 1), pausing `pauseMs` before each try. False when the reply stayed away for
  // kLinkLostAfterMs or the program is closing.
  bool ExchangeUntil(uint8_t code, int32_t a, int32_t b, uint8_t awaited, bool needResult,
                     uint32_t pauseMs, int32_t timeoutMs = kExchangeTimeoutMs);
  // The release exchange (36 until 37), then marks the reply consumed. False as above.
  bool ReleaseExchange();
  // Asks the controller for its presence byte ('!'); sets and returns connected.
  bool ProbeDevice();
  // Probes every 50 ms until the device answers, scanning the buses again after every
  // 100 failed probes. Gives up (false) after `limitMs` (0: no limit) or on quit.
  bool WaitForDevice(uint64_t limitMs);
  // Counts a bus re-scan at its cadence: each open enumerates the buses afresh, so
  // nothing more is needed for a plotter that came back.
  void CountBusRescan();
  // Pushes the parameter groups whose PendingParams bits are set, in the controller's
  // order, and sets `leaderPending`. False when the link was lost or the program closes.
  bool SendParameters(const PrintConfig& config, const JobGeometry& geometry,
                      std::atomic<bool>& leaderPending);

  // Shared with the user interface.
  std::atomic<bool> active{true};                // the print thread runs
  std::atomic<bool> paused{false};               // the controller is paused
  std::atomic<bool> frameDue{false};             // a frame goes out at the next frame request
  std::atomic<bool> connected{false};            // result of the last probe
  std::atomic<uint16_t> PendingParams{0};        // PendingParam bits still to send
  std::atomic<bool> compressFrames{false};       // page starts announce compressed frames
  std::atomic<RasterPosition> rasterPosition{};  // reported by the last reply

  // Print thread only.
  std::array<uint8_t, kLinkAreaBytes> commandArea{};  // starts with the command packet
  std::array<uint8_t, kLinkAreaBytes> replyArea{};    // starts with the reply packet
  uint8_t lastCommand = kNoCode;                      // code of the last command written
  uint8_t lastReply = kNoCode;                        // code of the last decoded reply
  uint8_t requestFlag = 0;                            // frame request: 0x00 or 0xFF
  int32_t requestIndex = 0;                           // frame request: index asked for
  uint32_t dmaCode = 0;           // checksum report: what the controller's DMA summed
  uint32_t dramCode = 0;          // checksum report: what it summed in its memory
  uint32_t checksumFailures = 0;  // frames in a row whose checksum did not match
  std::array<uint8_t, kReplyPacketBytes> previousReply{};  // the reply before the last
  std::array<uint8_t, kReplyPacketBytes> currentReply{};   // the last decoded reply
  uint8_t status = 0;       // controller status byte of the last reply
  uint16_t rasterX = 0;     // raster position of the last reply, X
  uint16_t rasterY = 0;     // raster position of the last reply, Y
  uint32_t busRescans = 0;  // bus re-scans counted so far

 private:
  void ClearAreas();
  void Decode();
  bool Quitting() const { return run_.quit.load(); }

  UsbTransport& usb_;
  Clock& clock_;
  PrintRun& run_;
};

}  // namespace jetdesk
