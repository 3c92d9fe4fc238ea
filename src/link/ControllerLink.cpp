/*
 * Carries command and reply packets between the print thread and the controller over USB.
 * SendCommand clears both areas, builds a packet in commandArea and writes it with retries.
 * ReadReply polls until the reply's code byte is no longer the unready value, and Decode copies
 * its fields into the public members. ExchangeCommand pairs a send with a read, ExchangeUntil
 * repeats that until an awaited reply code comes, and SendParameters drives groups of exchanges
 * from the PendingParams bits.
 */
#include "link/ControllerLink.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace jetdesk {
namespace {

// Write time-outs of a command: the first try clamped to this range, retries 30 ms.
constexpr int32_t kMinWriteTimeoutMs = 10;
// The cap keeps a caller's long time-out from blocking the first write for more than 3 s.
constexpr int32_t kMaxWriteTimeoutMs = 3000;
constexpr int32_t kRetryWriteTimeoutMs = 30;
// A command whose write fails this often in a row is given up (about 3 s of retries).
constexpr int kMaxWriteRetries = 100;
// Reply reads: tries and time-outs.
constexpr int32_t kMinReadTries = 1;
constexpr int32_t kMaxReadTries = 5;
constexpr int32_t kShortReadMs = 30;
constexpr int32_t kLongReadMs = 50;
constexpr uint32_t kNotReadyPauseMs = 2;
// ExchangeCommand: pause between command and reply, and read tries.
constexpr uint32_t kReplyPauseMs = 50;
constexpr int32_t kExchangeTries = 3;
// Pauses before repeated exchanges.
constexpr uint32_t kReleasePauseMs = 10;
constexpr uint32_t kParameterPauseMs = 30;
// The presence probe.
constexpr uint32_t kProbePauseMs = 50;
// With 50 ms pauses, 100 failed probes take roughly 5 s before a bus rescan is counted.
constexpr uint32_t kProbesPerBusScan = 100;

}  // namespace

ControllerLink::ControllerLink(UsbTransport& usb, Clock& clock, PrintRun& run)
    : usb_(usb), clock_(clock), run_(run) {}

void ControllerLink::ClearAreas() {
  // Clearing before each command means a read that gets nothing leaves reply code 0 rather than
  // the previous reply.
  commandArea.fill(0);
  replyArea.fill(0);
  lastCommand = kNoCode;
  lastReply = kNoCode;
}

int32_t ControllerLink::SendCommand(uint8_t code, int32_t a, int32_t b, int32_t c, int32_t d,
                                    int32_t timeoutMs) {
  ClearAreas();
  // compressFrames is read once, so the whole packet is built with a single compression setting
  // even if another thread changes it.
  const auto packet = BuildCommandPacket(code, a, b, c, d, compressFrames.load());
  std::copy(packet.begin(), packet.end(), commandArea.begin());
  lastCommand = code;
  constexpr auto kBytes = static_cast<int32_t>(kCommandPacketBytes);
  // For example, 5 ms becomes 10 and 10000 becomes 3000; every retry after the first uses 30 ms.
  int32_t timeout = std::clamp(timeoutMs, kMinWriteTimeoutMs, kMaxWriteTimeoutMs);
  for (int attempt = 0; attempt <= kMaxWriteRetries; ++attempt) {
    // Quitting is checked only before retries, so the first write is always tried; attempts 0 to
    // 100 make one try and up to 100 retries.
    if (attempt > 0 && Quitting()) return 0;
    usb_.VenderScanOrPrint(0, kBytes);
    // A non-negative write result counts as sent and returns 1; giving up returns 0.
    if (usb_.WriteData(kCommandPipe, commandArea.data(), kBytes, timeout) >= 0) return 1;
    timeout = kRetryWriteTimeoutMs;
  }
  return 0;
}

int32_t ControllerLink::ReadReply(int32_t tries, int32_t timeoutMs) {
  // Without a device confirmed by the last ProbeDevice, no read is tried and 0 comes back.
  if (!connected) return 0;
  tries = std::clamp(tries, kMinReadTries, kMaxReadTries);
  // A requested time-out of 30 ms or less reads with 30 ms; anything longer reads with 50 ms.
  const int32_t timeout = timeoutMs <= kShortReadMs ? kShortReadMs : kLongReadMs;
  constexpr auto kBytes = static_cast<int32_t>(kReplyPacketBytes);
  for (int32_t attempt = 0; attempt < tries; ++attempt) {
    // The short pause comes only between tries, not before the first.
    if (attempt > 0) clock_.SleepMs(kNotReadyPauseMs);
    usb_.VenderScanOrPrint(0, kBytes);
    usb_.ReadData(kReplyPipe, replyArea.data(), kBytes, timeout);
    // A read that got nothing leaves the cleared area: reply code 0.
    if (replyArea[kReplyCodeByte] != kReplyUnready) {
      Decode();
      return 1;
    }
  }
  // Every try saw the unready code; kReplyNotReady tells this apart from 1, a reply, and 0, no
  // device.
  return kReplyNotReady;
}

void ControllerLink::Decode() {
  // The packet just replaced is kept in previousReply before currentReply is overwritten.
  previousReply = currentReply;
  std::copy_n(replyArea.begin(), kReplyPacketBytes, currentReply.begin());
  const uint8_t* reply = replyArea.data();
  status = reply[kReplyStatusByte];
  lastReply = reply[kReplyCodeByte];
  // Request index and flag are decoded only from frame-request replies, and the two checksums only
  // from checksum replies; other replies leave those fields as they were.
  if (lastReply == kReplyFrameRequest) {
    requestIndex = ReadLe16(reply + kRequestIndexByte);
    requestFlag = reply[kRequestFlagByte];
  } else if (lastReply == kReplyChecksum) {
    dmaCode = ReadLe32(reply + kDmaCodeByte);
    dramCode = ReadLe32(reply + kDramCodeByte);
  }
  rasterX = ReadLe16(reply + kReplyRasterXByte);
  rasterY = ReadLe16(reply + kReplyRasterYByte);
  // The counter grows with each decoded reply, so two reports at the same coordinates still
  // differ.
  rasterPosition = {rasterX, rasterY, rasterPosition.load().reply + 1};
}

int32_t ControllerLink::ExchangeCommand(uint8_t code, int32_t a, int32_t b, int32_t c, int32_t d,
                                        int32_t timeoutMs) {
  // The exchange is judged by the reply alone: the read after the pause returns 1, kReplyNotReady
  // or 0.
  SendCommand(code, a, b, c, d, timeoutMs);
  clock_.SleepMs(kReplyPauseMs);
  return ReadReply(kExchangeTries, timeoutMs);
}

bool ControllerLink::ExchangeUntil(uint8_t code, int32_t a, int32_t b, uint8_t awaited,
                                   bool needResult, uint32_t pauseMs, int32_t timeoutMs) {
  // Time is measured from the first exchange, so kLinkLostAfterMs covers all tries and pauses
  // together.
  const uint64_t start = clock_.NowMs();
  for (;;) {
    const int32_t result = ExchangeCommand(code, a, b, 0, 0, timeoutMs);
    // Success needs the awaited code; with needResult set, the read must also have returned 1.
    if (lastReply == awaited && (!needResult || result == 1)) return true;
    if (Quitting() || clock_.NowMs() - start >= kLinkLostAfterMs) return false;
    clock_.SleepMs(pauseMs);
  }
}

bool ControllerLink::ReleaseExchange() {
  clock_.SleepMs(kReleasePauseMs);
  if (!ExchangeUntil(kCmdRelease, 0, 0, kReplyReleased, false, kReleasePauseMs)) return false;
  // The release answer is marked as used, so a later check of lastReply does not take it as a
  // fresh reply.
  lastReply = kConsumed;
  return true;
}

bool ControllerLink::ProbeDevice() {
  uint8_t presence = 0;
  // The device counts as present only when the vendor read returns 0 and yields the presence
  // answer byte.
  const bool present = usb_.VenderRead(&presence) == 0 && presence == kPresenceAnswer;
  connected = present;
  return present;
}

bool ControllerLink::WaitForDevice(uint64_t limitMs) {
  const uint64_t start = clock_.NowMs();
  uint32_t failed = 0;
  while (!ProbeDevice()) {
    // A limitMs of 0 means no time limit: the probe repeats until the device answers or the
    // program quits.
    if (Quitting() || (limitMs > 0 && clock_.NowMs() - start >= limitMs)) return false;
    clock_.SleepMs(kProbePauseMs);
    if (++failed == kProbesPerBusScan) {
      CountBusRescan();
      failed = 0;
    }
  }
  return true;
}

void ControllerLink::CountBusRescan() {
  ++busRescans;
}

bool ControllerLink::SendParameters(const PrintConfig& config, const JobGeometry& geometry,
                                    std::atomic<bool>& leaderPending) {
  // One group: each command until its answer (code + 1) comes; the correction command is
  // judged by its answer alone.
  const auto send = [&](std::initializer_list<std::pair<uint8_t, int32_t>> commands,
                        int32_t b = 0) {
    for (const auto& [code, value] : commands) {
      // The correction command is accepted on its answer code alone, even when the read did not
      // return 1.
      const bool needResult = code != kCmdCorrection;
      if (!ExchangeUntil(code, value, b, static_cast<uint8_t>(code + 1), needResult,
                         kParameterPauseMs)) {
        return false;
      }
    }
    return true;
  };
  // PendingParams is read afresh for each group, and done clears only that group's bit. A failed
  // group stays pending for the next call, while the groups before it stay done.
  const auto pending = [&](uint16_t bit) { return (PendingParams.load() & bit) != 0; };
  const auto done = [&](uint16_t bit) { PendingParams.fetch_and(static_cast<uint16_t>(~bit)); };

  if (pending(kParamStartColumn)) {
    if (!send({{kCmdStartColumn, geometry.leftMarginSteps}})) return false;
    done(kParamStartColumn);
  }
  if (pending(kParamEndColumn)) {
    if (!send({{kCmdEndColumn, geometry.leftMarginSteps + geometry.columns}})) return false;
    done(kParamEndColumn);
  }
  if (pending(kParamPaperStep)) {
    if (!send({{kCmdPaperStep, config.stepBaseAll}})) return false;
    done(kParamPaperStep);
  }
  if (pending(kParamCorrection)) {
    if (!send({{kCmdCorrection, config.EdLRCrcValue}}, config.CrcAddorSub)) return false;
    done(kParamCorrection);
  }
  if (pending(kParamResolution)) {
    if (!send({{kCmdResolution, config.DPINumPerM}})) return false;
    done(kParamResolution);
  }
  // With ENMOTORSETTING off, this group is skipped and its bit stays set.
  if (pending(kParamPaperMotor) && config.ENMOTORSETTING) {
    if (!send({{kCmdPaperIdleSpeed, config.YIDLESPEED},
               {kCmdPaperStartSpeed, config.YSTARTSPEED},
               {kCmdPaperMaxSpeed, config.YMAXSPEED},
               {kCmdPaperAcceleration, config.YACCSPEED},
               {kCmdPaperOffset, config.YOFFSET}})) {
      return false;
    }
    done(kParamPaperMotor);
  }
  // This is set only once every group before it has succeeded, and before the speed level is sent;
  // an earlier failure returns without setting it.
  leaderPending = true;
  if (pending(kParamSpeedLevel) && config.ENSPEED) {
    if (!send({{kCmdSpeedLevel, config.UCSPEED}})) return false;
    done(kParamSpeedLevel);
  }
  // The carriage settings have no pending bit, so they are sent on every call while enabled.
  if (config.ENXMOTORSETTING && !send({{kCmdCarriageIdleSpeed, config.XIDLESPEED},
                                       {kCmdCarriageLowSpeedMin, config.XLOWSPEEDMIN},
                                       {kCmdCarriageLowSpeedMax, config.XLOWSPEEDMAX},
                                       {kCmdCarriageMidSpeedMin, config.XMIDSPEEDMIN},
                                       {kCmdCarriageMidSpeedMax, config.XMIDSPEEDMAX},
                                       {kCmdCarriageHighSpeedMin, config.XHIGHSPEEDMIN},
                                       {kCmdCarriageHighSpeedMax, config.XHIGHSPEEDMAX},
                                       {kCmdCarriageAcceleration, config.XACC},
                                       {kCmdCarriageConstantSpeed, config.XNOACC},
                                       {kCmdCarriageDeceleration, config.XUNACC}})) {
    return false;
  }
  // The factory group also has no bit; when it is disabled the call returns true without sending
  // it.
  return !config.FACTORYRESTOREENABLE ||
         send({{kCmdFactoryWidthMax, config.FACTORYWIDTHMAX},
               {kCmdFactoryIdleTimeout, config.FACTORYIDLETIMEOUT},
               {kCmdFactoryPrintTimeout, config.FACTORYPRINTTIMEOUT},
               {kCmdSideCorrection, config.XSIDECORRECT},
               {kCmdFactoryRasterRatio, FactoryRasterRatio(config)},
               {kCmdFactoryLcdType, config.FACTORYLCDTYPE},
               {kCmdFactoryMenuLanguage, config.FACTORYMENULANGUAGE}});
}

}  // namespace jetdesk
