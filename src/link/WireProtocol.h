#pragma once
// The wire protocol of the plotter controller as both ends see it: the codes of commands
// and replies, the 9-byte command packet and the 16-byte reply, the presence byte, the
// flags of page starts and frame requests, the limit of an announced transfer and the
// markers of a compressed frame. The link writes what the virtual plotter reads and the
// other way round, so every fact of the wire is written here once, for both of them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace jetdesk {

// Command codes, with the values they carry (a, b); BuildCommandPacket knows which of
// them send a as 16 bits.
enum CommandCode : uint8_t {
  kCmdStartColumn = 1,              // a: first step column of a pass
  kCmdEndColumn = 3,                // a: step column after the last one
  kCmdCorrection = 5,               // a: left/right correction, b: its direction
  kCmdPaperStep = 7,                // a: paper advance per pass, steps
  kCmdResolution = 9,               // a: carriage steps per metre
  kCmdJobStart = 11,                // b: cartridge-pair mode of the job
  kCmdAckRequest = 14,              // acknowledges a frame request
  kCmdPageStart = 17,               // a's byte: kCompressedPages or kUncompressedPages
  kCmdFrameAccepted = 19,           // the frame's checksum matched: print it, advance
  kCmdAckEnd = 22,                  // acknowledges the controller ending the job
  kCmdStatus = 23,                  // idle and end-of-job status exchange
  kCmdChecksumReport = 25,          // asks for the checksum report of the frame sent
  kCmdDiscardFrame = 27,            // the frame's checksum failed: throw it away
  kCmdAckPause = 30,                // acknowledges a pause request
  kCmdAckResume = 32,               // acknowledges a resume request
  kCmdRelease = 36,                 // releases the controller after a handshake
  kCmdPoll = 69,                    // asks for the controller's pending request
  kCmdLockedStart = 172,            // a job begins, after the panel is locked
  kCmdPaperIdleSpeed = 184,         // a: paper motor idle speed
  kCmdPaperStartSpeed = 186,        // a: paper motor start speed
  kCmdPaperMaxSpeed = 188,          // a: paper motor top speed
  kCmdPaperAcceleration = 190,      // a: paper motor acceleration
  kCmdPaperOffset = 198,            // a: paper offset
  kCmdSpeedLevel = 200,             // a: carriage speed level
  kCmdKey = 202,                    // a: key code of the soft keypad; never answered
  kCmdSideCorrection = 204,         // a: side correction (factory group)
  kCmdCarriageIdleSpeed = 208,      // a: carriage idle speed
  kCmdCarriageLowSpeedMin = 210,    // a: carriage low speed, least
  kCmdCarriageLowSpeedMax = 212,    // a: carriage low speed, most
  kCmdCarriageMidSpeedMin = 214,    // a: carriage middle speed, least
  kCmdCarriageMidSpeedMax = 216,    // a: carriage middle speed, most
  kCmdCarriageHighSpeedMin = 218,   // a: carriage high speed, least
  kCmdCarriageHighSpeedMax = 220,   // a: carriage high speed, most
  kCmdCarriageAcceleration = 222,   // a: carriage acceleration
  kCmdCarriageConstantSpeed = 224,  // a: carriage constant-speed setting
  kCmdCarriageDeceleration = 226,   // a: carriage deceleration
  kCmdFactoryWidthMax = 228,        // a: widest print
  kCmdFactoryIdleTimeout = 230,     // a: idle time-out
  kCmdFactoryPrintTimeout = 232,    // a: print time-out
  kCmdFactoryRasterRatio = 234,     // a: raster ratio as configured
  kCmdFactoryLcdType = 236,         // a: panel display type
  kCmdFactoryMenuLanguage = 238,    // a: panel menu language
};

// Reply codes the controller raises on its own (as the answer to a poll), a few answers
// the host waits for by name, and "not ready". Other commands are answered by their own
// code or their code plus one.
enum ReplyCode : uint8_t {
  kReplyFrameRequest = 13,    // asks for a frame: payload kRequestIndexByte, kRequestFlagByte
  kReplyControllerEnds = 21,  // the controller ends the job
  kReplyEndConfirmed = 22,    // the end of the job is confirmed
  kReplyChecksum = 26,        // checksum report: payload kDmaCodeByte, kDramCodeByte
  kReplyPauseRequest = 29,    // the operator paused the plotter
  kReplyResumeRequest = 31,   // the operator resumed it
  kReplyReleased = 37,        // answer to the release (36)
  kReplyUnready = 0xFF,       // the controller is not ready yet: read the reply again
};

// The command packet: two zero bytes, the code, four argument bytes, the tail.
inline constexpr size_t kCommandPacketBytes = 9;  // bytes of a command packet
inline constexpr size_t kCommandCodeByte = 2;     // offset of the code; the bytes before are 0
inline constexpr size_t kCommandArgAByte = 3;     // offset of a's low byte
inline constexpr size_t kCommandArgBByte = 4;     // offset of b's low byte (a's high: word form)
inline constexpr size_t kCommandArgCByte = 5;     // offset of c's low byte
inline constexpr size_t kCommandArgDByte = 6;     // offset of d's low byte
inline constexpr size_t kCommandTailByte = 7;     // offset of the tail
inline constexpr std::array<uint8_t, 2> kCommandTail = {0x5A, 0xA5};  // ends every packet
static_assert(kCommandTailByte + kCommandTail.size() == kCommandPacketBytes);

// The reply: code, status, a payload by code, the raster position, two unused bytes.
inline constexpr size_t kReplyPacketBytes = 16;  // bytes of a reply
inline constexpr size_t kReplyCodeByte = 0;      // offset of the reply code
inline constexpr size_t kReplyStatusByte = 1;    // offset of the controller's status byte
inline constexpr size_t kReplyPayloadByte = 2;   // offset of the payload
inline constexpr size_t kReplyPayloadBytes = 8;  // bytes of the payload
inline constexpr size_t kReplyRasterXByte = 10;  // offset of raster position X, 16-bit
inline constexpr size_t kReplyRasterYByte = 12;  // offset of raster position Y, 16-bit
inline constexpr size_t kRequestIndexByte = kReplyPayloadByte;     // frame request: index, 16-bit
inline constexpr size_t kRequestFlagByte = kReplyPayloadByte + 2;  // frame request: its flag
inline constexpr size_t kDmaCodeByte = kReplyPayloadByte;  // checksum report: DMA sum, 32-bit
inline constexpr size_t kDramCodeByte =
    kReplyPayloadByte + 4;  // checksum report: memory sum, 32-bit
static_assert(kDramCodeByte + 4 == kReplyRasterXByte);
static_assert(kReplyPayloadByte + kReplyPayloadBytes == kReplyRasterXByte);
static_assert(kReplyRasterYByte + 2 < kReplyPacketBytes);

// Bytes with a meaning of their own.
inline constexpr uint8_t kPresenceAnswer = 0x21;      // '!': the answer to the presence probe
inline constexpr uint8_t kCompressedPages = 0x51;     // page start: the frames come compressed
inline constexpr uint8_t kUncompressedPages = 0x00;   // page start: the frames come whole
inline constexpr uint8_t kRequestStartOfPage = 0x00;  // frame request flag: the page's first frame
inline constexpr uint8_t kRequestNextFrame = 0xFF;  // frame request flag: the next frame (or again)

// Announced transfers: only the low 16 bits of an announced length reach the controller.
inline constexpr int32_t kAnnouncementMask = 0xFFFF;           // bits of a length that travel
inline constexpr int32_t kMaxPacketBytes = kAnnouncementMask;  // largest packet, bytes

// A compressed frame: after the header, a word other than the two markers stands for
// itself; a marker followed by a count n stands for n such words; 0x0000 0x0000 ends it.
inline constexpr uint16_t kAllClearWord = 0x0000;  // firing word with no nozzle firing; a marker
inline constexpr uint16_t kAllSetWord = 0xFFFF;    // firing word with every nozzle firing; a marker
inline constexpr int32_t kMaxRunWords =
    0xFFFF;  // longest run one marker/count pair stands for, words

// The wire is little-endian.
constexpr uint16_t ReadLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
constexpr uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(ReadLe16(p)) | static_cast<uint32_t>(ReadLe16(p + 2)) << 16;
}
// Writes the low 16 bits of `value`.
constexpr void WriteLe16(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value & 0xFF);
  p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}
constexpr void WriteLe32(uint8_t* p, uint32_t value) {
  WriteLe16(p, value & 0xFFFF);
  WriteLe16(p + 2, value >> 16);
}

// The packet of command `code` with values a, b, c, d: each value's low byte, except
// that the word-form codes send a as 16 bits in place of b, and the page start (17)
// sends kCompressedPages when `compressFrames`, else kUncompressedPages, in place of a.
std::array<uint8_t, kCommandPacketBytes> BuildCommandPacket(uint8_t code, int32_t a, int32_t b,
                                                            int32_t c, int32_t d,
                                                            bool compressFrames);

// True when the kCommandPacketBytes bytes at `packet` have the zero bytes before the code
// and kCommandTail after the arguments.
bool IsWellFormedCommand(const uint8_t* packet);

// True for the parameter commands (layout, correction, motor, speed and factory values),
// which the controller answers with their code plus one.
bool IsParameterCommand(uint8_t code);

}  // namespace jetdesk
