/*
 * Builds and checks the 9-byte command packets of the wire protocol against two fixed code tables.
 * One table lists the codes whose a travels as a 16-bit word. The other lists the parameter codes,
 * which the controller answers with code plus one. BuildCommandPacket fills a zeroed array field
 * by field, and IsWellFormedCommand checks only the framing that this leaves: the leading zero
 * bytes and the tail.
 */
#include "link/WireProtocol.h"

#include <algorithm>
#include <iterator>

namespace jetdesk {
namespace {

// Commands whose first value goes out as a little-endian 16-bit number.
constexpr uint8_t kWordFormCodes[] = {
    kCmdStartColumn,          kCmdEndColumn,           kCmdPaperStep,
    kCmdResolution,           kCmdPaperIdleSpeed,      kCmdPaperStartSpeed,
    kCmdPaperMaxSpeed,        kCmdPaperAcceleration,   kCmdPaperOffset,
    kCmdCarriageIdleSpeed,    kCmdCarriageLowSpeedMin, kCmdCarriageLowSpeedMax,
    kCmdCarriageMidSpeedMin,  kCmdCarriageMidSpeedMax, kCmdCarriageHighSpeedMin,
    kCmdCarriageHighSpeedMax, kCmdFactoryWidthMax,     kCmdFactoryIdleTimeout,
    kCmdFactoryPrintTimeout};

// Commands that set a value of the controller, answered by their code plus one.
constexpr uint8_t kParameterCodes[] = {kCmdStartColumn,
                                       kCmdEndColumn,
                                       kCmdCorrection,
                                       kCmdPaperStep,
                                       kCmdResolution,
                                       kCmdPaperIdleSpeed,
                                       kCmdPaperStartSpeed,
                                       kCmdPaperMaxSpeed,
                                       kCmdPaperAcceleration,
                                       kCmdPaperOffset,
                                       kCmdSpeedLevel,
                                       kCmdSideCorrection,
                                       kCmdCarriageIdleSpeed,
                                       kCmdCarriageLowSpeedMin,
                                       kCmdCarriageLowSpeedMax,
                                       kCmdCarriageMidSpeedMin,
                                       kCmdCarriageMidSpeedMax,
                                       kCmdCarriageHighSpeedMin,
                                       kCmdCarriageHighSpeedMax,
                                       kCmdCarriageAcceleration,
                                       kCmdCarriageConstantSpeed,
                                       kCmdCarriageDeceleration,
                                       kCmdFactoryWidthMax,
                                       kCmdFactoryIdleTimeout,
                                       kCmdFactoryPrintTimeout,
                                       kCmdFactoryRasterRatio,
                                       kCmdFactoryLcdType,
                                       kCmdFactoryMenuLanguage};

// Linear search over a fixed table; N is taken from the array, so a table can grow without
// changing its callers.
template <size_t N>
bool Contains(const uint8_t (&codes)[N], uint8_t code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// Keeps bits 0 to 7 only: a = 300 (0x12C) goes out as 0x2C, and -1 as 0xFF.
uint8_t Low(int32_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}

}  // namespace

std::array<uint8_t, kCommandPacketBytes> BuildCommandPacket(uint8_t code, int32_t a, int32_t b,
                                                            int32_t c, int32_t d,
                                                            bool compressFrames) {
  // Value-initialised, so the two bytes before the code stay zero, as IsWellFormedCommand
  // requires.
  std::array<uint8_t, kCommandPacketBytes> packet{};
  packet[kCommandCodeByte] = code;
  packet[kCommandArgAByte] = Low(a);
  // Word form puts a's high byte where b would go and drops b. For example, kCmdPaperStep with a =
  // 0x0123 writes 0x23 then 0x01.
  packet[kCommandArgBByte] = Contains(kWordFormCodes, code) ? Low(a >> 8) : Low(b);
  packet[kCommandArgCByte] = Low(c);
  packet[kCommandArgDByte] = Low(d);
  std::copy(kCommandTail.begin(), kCommandTail.end(), packet.begin() + kCommandTailByte);
  // Runs after the arguments are written, so the page flag replaces a's low byte. The page start
  // is not a word-form code, so byte B still carries b.
  if (code == kCmdPageStart) {
    packet[kCommandArgAByte] = compressFrames ? kCompressedPages : kUncompressedPages;
  }
  return packet;
}

bool IsWellFormedCommand(const uint8_t* packet) {
  // Only framing is checked; code and argument bytes may hold anything. The caller must supply
  // kCommandPacketBytes readable bytes.
  return std::all_of(packet, packet + kCommandCodeByte, [](uint8_t byte) { return byte == 0; }) &&
         std::equal(kCommandTail.begin(), kCommandTail.end(), packet + kCommandTailByte);
}

// Word-form codes are also parameter codes, except none of the command-only codes such as kCmdKey,
// which is never answered.
bool IsParameterCommand(uint8_t code) {
  return Contains(kParameterCodes, code);
}

}  // namespace jetdesk
