/*
 * Rebuilds a frame from what the host sent. ExpandRuns copies the header words and expands the run
 * tokens after them. UndoTransfer then sizes the result to the frame and swaps the nibbles of the
 * firing words back.
 */
#include "sim/TransferDecoding.h"

#include <algorithm>

#include "link/FramePackets.h"
#include "link/WireProtocol.h"
#include "raster/RasterEngine.h"

namespace jetdesk {

std::vector<uint16_t> ExpandRuns(const std::vector<uint16_t>& received, int32_t maxWords) {
  const auto limit = static_cast<size_t>(std::max(maxWords, 0));
  const size_t header = std::min<size_t>({received.size(), kFrameHeaderWords, limit});
  std::vector<uint16_t> words(received.begin(), received.begin() + static_cast<ptrdiff_t>(header));
  size_t i = header;
  while (i < received.size() && words.size() < limit) {
    const uint16_t token = received[i];
    if (token != kAllClearWord && token != kAllSetWord) {
      words.push_back(token);
      ++i;
      continue;
    }
    // A marker without its count, or 0x0000 0x0000, ends the stream.
    if (i + 1 >= received.size()) break;
    const uint16_t count = received[i + 1];
    if (token == kAllClearWord && count == 0) break;
    // Clamped to the room left, so a run past maxWords stops exactly at the limit: with 3 words
    // free, 0xFFFF 10 adds three.
    words.insert(words.end(), std::min<size_t>(count, limit - words.size()), token);
    i += 2;
  }
  return words;
}

std::vector<uint16_t> UndoTransfer(const std::vector<uint16_t>& received, bool compressed,
                                   int32_t frameWords) {
  const auto size = static_cast<size_t>(std::max(frameWords, 0));
  std::vector<uint16_t> frame = compressed ? ExpandRuns(received, frameWords) : received;
  // Zero-fills a short frame or cuts a long one before the swap, so every firing word up to
  // frameWords is swapped and the header words stay as they came.
  frame.resize(size, 0);
  // The swap is its own inverse.
  for (size_t j = kFrameHeaderWords; j < frame.size(); ++j) frame[j] = NibbleSwap(frame[j]);
  return frame;
}

}  // namespace jetdesk
