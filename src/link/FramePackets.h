#pragma once
// A built frame on its way to the plotter: the nibble swap the controller expects, the
// optional run-length compression of all-clear and all-set words, zero padding, the
// checksum the controller verifies, and the split into announced USB packets.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "config/PrintConfig.h"
#include "link/UsbTransport.h"
#include "link/WireProtocol.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"

namespace jetdesk {

// Write time-out of one raster packet, ms.
inline constexpr int32_t kPacketWriteTimeoutMs = 1000;
// Attempts at writing one packet before the link counts as lost (the first included).
inline constexpr int32_t kMaxPacketWriteAttempts = 100;

// What compression leaves for sending and for the checksum exchange; the document keeps
// one for the life of the process.
struct FrameSendState {
  int32_t sentWords = 0;               // words of the frame buffer to send, from word 0
  uint32_t frameChecksum = 0;          // FrameChecksum of exactly those words (the PC code)
  bool compressionSuppressed = false;  // send uncompressed until the next page start
  std::vector<uint16_t> scratch;       // compression output, words; grown, never shrunk,
                                       // so frames of a job reuse it
};

// Bits 4-7 and 8-11 of a firing word change places (the controller's column order).
constexpr uint16_t NibbleSwap(uint16_t word) {
  return static_cast<uint16_t>((word & 0xF00Fu) | ((word & 0x00F0u) << 4) |
                               ((word & 0x0F00u) >> 4));
}

// Sum over the words of (word << 16) | (index & 0xFFFF), modulo 2^32; 0 for count <= 0.
uint32_t FrameChecksum(const uint16_t* words, int32_t count);

// Prepares frame words 0 … firingWords-1 for sending, in place: swaps the nibbles of the
// firing words (the header stays), calls `statusPoll` (may be empty), then, with
// DATACOMPRESS and unless suppressed, run-length encodes the firing words when that
// makes the frame shorter and pads it with zero words to 2 × USBPACKAGESIZE words
// (growing the frame buffer when it is shorter); otherwise sends it whole and suppresses
// compression for the rest of the page. Sets state's sentWords and frameChecksum and
// copies the firing words as sent into `spare`. False (with a message) when the
// compression buffer cannot be had, or without a message when the buffers are smaller
// than firingWords or firingWords is shorter than the header.
bool CompressFrame(std::vector<uint16_t>& frame, std::vector<uint16_t>& spare, int32_t firingWords,
                   const PrintConfig& config, FrameSendState& state,
                   const std::function<void()>& statusPoll, UserPrompt& prompt);

// The firing words as they were before CompressFrame, from `sent`, the firing words as
// sent (the spare buffer's copy, of a frame of `frameWords` words header included): run
// lengths expanded when `compressed`, up to the first pair 0x0000 0x0000 or the last
// firing word, and the nibble swap undone. The result is as long as `sent`, zero beyond
// what was decoded; a run that would reach past that is cut.
std::vector<uint16_t> ExpandSentWords(const std::vector<uint16_t>& sent, int32_t frameWords,
                                      bool compressed);

// Writes the first sentWords words of `frame` to the raster pipe (little-endian) in
// packets of USBPACKAGESIZE bytes, each announced first and followed by a USBTIMEOUT
// pause; a failed write is announced and tried again after a pause. Every pause ends
// early once `quit` is set. False when a packet still fails after
// kMaxPacketWriteAttempts, when `quit` is set before a write, when
// USBPACKAGESIZE is outside 1 … kMaxPacketBytes or sentWords outside the frame.
bool SendFrameData(UsbTransport& usb, Clock& clock, const std::vector<uint16_t>& frame,
                   int32_t sentWords, const PrintConfig& config, const std::atomic<bool>& quit);

}  // namespace jetdesk
