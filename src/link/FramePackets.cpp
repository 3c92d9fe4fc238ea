#include "link/FramePackets.h"

#include <algorithm>
#include <bit>
#include <new>
#include <stdexcept>
#include <string_view>

#include "raster/RasterEngine.h"

namespace jetdesk {
namespace {

// Frame words go to the pipe as they lie in memory; the controller reads them
// little-endian, so the bytes are only right on a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "frame words are sent in host byte order and must be little-endian");

constexpr std::string_view kNoCompressionBufferText = "打印压缩缓冲区分配失败！";
constexpr uint32_t kIndexMask = 0xFFFF;  // index bits that enter the checksum
constexpr int kWordShift = 16;           // place of the word's value in a checksum term
constexpr int32_t kBytesPerWord = 2;
// Longest stretch of a packet pause between two looks at quit, ms: the pause is a setting
// and may run to seconds, longer than closing the program may take.
constexpr uint32_t kQuitCheckMs = 50;

void SwapFiringNibbles(uint16_t* words, int32_t count) {
  for (int32_t i = kFrameHeaderWords; i < count; ++i) words[i] = NibbleSwap(words[i]);
}

// Encodes words [kFrameHeaderWords, count) of `src` behind the header already in `dst`.
// Gives up as soon as the output reaches `count` words, as the frame is then sent whole
// anyway; `dst` must hold count + 1 words (one token of two words may pass the limit).
// Returns the output length in words, >= count when encoding does not pay.
int32_t EncodeRuns(const uint16_t* src, int32_t count, uint16_t* dst) {
  int32_t out = kFrameHeaderWords;
  int32_t i = kFrameHeaderWords;
  while (i < count && out < count) {
    const uint16_t word = src[i];
    if (word != kAllClearWord && word != kAllSetWord) {
      dst[out++] = word;
      ++i;
      continue;
    }
    const int32_t end = i + std::min(count - i, kMaxRunWords);
    int32_t j = i + 1;
    while (j < end && src[j] == word) ++j;
    dst[out++] = word;
    dst[out++] = static_cast<uint16_t>(j - i);
    i = j;
  }
  return out;
}

// The scratch buffer with room for `words` words; false when it cannot be grown.
bool ReserveScratch(std::vector<uint16_t>& scratch, size_t words) {
  if (scratch.size() >= words) return true;
  try {
    std::vector<uint16_t>().swap(scratch);  // free the old one before asking for more
    scratch.resize(words);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// The controller wants at least two packets' worth of words (counted in words although
// the setting is in bytes) from a compressed frame; no padding without a usable size.
int32_t PaddedWords(int32_t tokenWords, const PrintConfig& config) {
  const int32_t packet = config.USBPACKAGESIZE;
  if (packet <= 0 || packet > kMaxPacketBytes) return tokenWords;
  return std::max(tokenWords, 2 * packet);
}

// Replaces the frame with its `tokenWords` encoded words followed by zero words up to
// `sentWords` and on to the end of the buffer. The buffer grows to sentWords when
// shorter, so everything sent and summed is part of it. False when it cannot grow.
bool WriteEncodedFrame(std::vector<uint16_t>& frame, const std::vector<uint16_t>& scratch,
                       int32_t tokenWords, int32_t sentWords) {
  if (frame.size() < static_cast<size_t>(sentWords)) {
    try {
      frame.resize(static_cast<size_t>(sentWords));
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  std::copy_n(scratch.begin(), tokenWords, frame.begin());
  std::fill(frame.begin() + tokenWords, frame.end(), kAllClearWord);
  return true;
}

// Frame words 9 … N-1 as they will be sent go to spare words 0 … N-10; the rest of the
// spare's N words is cleared (the output view reads them).
void CopyFiringToSpare(const std::vector<uint16_t>& frame, std::vector<uint16_t>& spare,
                       int32_t firingWords) {
  const auto firingEnd = frame.begin() + firingWords;
  const auto spareEnd = std::copy(frame.begin() + kFrameHeaderWords, firingEnd, spare.begin());
  std::fill(spareEnd, spare.begin() + firingWords, kAllClearWord);
}

// Compresses the swapped frame when that pays and compression is not suppressed, and
// sets sentWords. False when a buffer cannot be had.
bool EncodeIfShorter(std::vector<uint16_t>& frame, int32_t firingWords, const PrintConfig& config,
                     FrameSendState& state) {
  state.sentWords = firingWords;
  if (!config.DATACOMPRESS) return true;
  if (state.compressionSuppressed) return true;  // the page goes uncompressed anyway
  if (!ReserveScratch(state.scratch, static_cast<size_t>(firingWords) + 1)) return false;
  std::copy_n(frame.begin(), kFrameHeaderWords, state.scratch.begin());
  const int32_t tokenWords = EncodeRuns(frame.data(), firingWords, state.scratch.data());
  if (tokenWords >= firingWords) {
    state.compressionSuppressed = true;
    return true;
  }
  const int32_t sentWords = PaddedWords(tokenWords, config);
  if (!WriteEncodedFrame(frame, state.scratch, tokenWords, sentWords)) return false;
  state.sentWords = sentWords;
  return true;
}

// Pauses `ms` in stretches of at most kQuitCheckMs, ending early once `quit` is set.
void PauseUnlessQuit(Clock& clock, uint32_t ms, const std::atomic<bool>& quit) {
  while (ms > 0 && !quit.load()) {
    const uint32_t stretch = std::min(ms, kQuitCheckMs);
    clock.SleepMs(stretch);
    ms -= stretch;
  }
}

// Announces and writes one packet, trying again after a pause while the write fails.
// The first attempt of the last, shorter packet pauses between announcement and write.
// False when the link is lost (every attempt failed) or `quit` is set.
bool WritePacket(UsbTransport& usb, Clock& clock, const uint8_t* bytes, int32_t length,
                 uint32_t pauseMs, bool pauseBeforeWrite, const std::atomic<bool>& quit) {
  for (int32_t attempt = 0; attempt < kMaxPacketWriteAttempts; ++attempt) {
    if (quit.load()) return false;
    if (attempt > 0) PauseUnlessQuit(clock, pauseMs, quit);
    usb.VenderScanOrPrint(0, length);
    if (attempt == 0 && pauseBeforeWrite) PauseUnlessQuit(clock, pauseMs, quit);
    const int32_t result = usb.WriteData(kRasterPipe, bytes, length, kPacketWriteTimeoutMs);
    if (attempt == 0) PauseUnlessQuit(clock, pauseMs, quit);
    if (result >= 0) return true;
  }
  return false;
}

}  // namespace

std::vector<uint16_t> ExpandSentWords(const std::vector<uint16_t>& sent, int32_t frameWords,
                                      bool compressed) {
  // Decoded into a buffer of its own: a run written where it was read would overwrite
  // tokens not read yet.
  std::vector<uint16_t> words(sent.size(), 0);
  const size_t tokens =
      std::min(sent.size(), static_cast<size_t>(std::max(frameWords - kFrameHeaderWords, 0)));
  if (!compressed) {
    std::copy_n(sent.begin(), tokens, words.begin());
  } else {
    size_t out = 0;
    for (size_t i = 0; i < tokens && out < words.size(); ++i) {
      const uint16_t token = sent[i];
      if (token != kAllClearWord && token != kAllSetWord) {
        words[out++] = token;
        continue;
      }
      if (i + 1 >= tokens) break;  // a marker without its count ends the stream
      const uint16_t count = sent[++i];
      if (token == kAllClearWord && count == kAllClearWord) break;  // the end of the stream
      const size_t run = std::min<size_t>(count, words.size() - out);
      std::fill_n(words.begin() + static_cast<std::ptrdiff_t>(out), run, token);
      out += run;
    }
  }
  for (uint16_t& word : words) word = NibbleSwap(word);
  return words;
}

uint32_t FrameChecksum(const uint16_t* words, int32_t count) {
  uint32_t sum = 0;
  for (int32_t j = 0; j < count; ++j) {
    sum +=
        (static_cast<uint32_t>(words[j]) << kWordShift) | (static_cast<uint32_t>(j) & kIndexMask);
  }
  return sum;
}

bool CompressFrame(std::vector<uint16_t>& frame, std::vector<uint16_t>& spare, int32_t firingWords,
                   const PrintConfig& config, FrameSendState& state,
                   const std::function<void()>& statusPoll, UserPrompt& prompt) {
  const auto words = static_cast<size_t>(std::max(firingWords, 0));
  if (firingWords < kFrameHeaderWords || frame.size() < words || spare.size() < words) {
    return false;
  }
  SwapFiringNibbles(frame.data(), firingWords);
  if (statusPoll) statusPoll();
  if (!EncodeIfShorter(frame, firingWords, config, state)) {
    prompt.ShowMessage(kNoCompressionBufferText);
    return false;
  }
  state.frameChecksum = FrameChecksum(frame.data(), state.sentWords);
  CopyFiringToSpare(frame, spare, firingWords);
  return true;
}

bool SendFrameData(UsbTransport& usb, Clock& clock, const std::vector<uint16_t>& frame,
                   int32_t sentWords, const PrintConfig& config, const std::atomic<bool>& quit) {
  const int32_t packet = config.USBPACKAGESIZE;
  if (packet <= 0 || packet > kMaxPacketBytes) return false;
  if (sentWords < 0 || static_cast<size_t>(sentWords) > frame.size()) return false;
  const uint32_t pauseMs = static_cast<uint32_t>(std::max(config.USBTIMEOUT, 0));
  const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  const int64_t total = int64_t{sentWords} * kBytesPerWord;
  int64_t offset = 0;
  for (; total - offset >= packet; offset += packet) {
    if (!WritePacket(usb, clock, bytes + offset, packet, pauseMs, false, quit)) return false;
  }
  const auto rest = static_cast<int32_t>(total - offset);
  if (rest > 0 && !WritePacket(usb, clock, bytes + offset, rest, pauseMs, true, quit)) {
    return false;
  }
  return true;
}

}  // namespace jetdesk
