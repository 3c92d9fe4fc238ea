/*
 * Tests the decoding of frames the host sends. ExpandRuns must expand run tokens after an
 * untouched header and stop at an end pair or at the frame size. The round trip builds each frame
 * with CompressFrame, plain and compressed, and expects UndoTransfer to give back the built words
 * exactly. The cases cover blank frames, a run too long for one count, mixed runs and frames with
 * no runs.
 */
#include "sim/TransferDecoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "link/FramePackets.h"
#include "raster/RasterEngine.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using Words = std::vector<uint16_t>;

// Header words that a decoder must leave as they are (0x0000 and 0xFFFF among them).
const Words kHeader = {0x1234, 0x0000, 0xFFFF, 0x0000, 0x00F0, 0x0F00, 0xFFFF, 0xABCD, 0x0001};

// After the header, 0x0000 followed by 3 gives three zeros and 0xFFFF followed by 2 gives two
// 0xFFFF. Other words pass as they are, and the 0x0000 0x0000 pair ends the data, so the 0x7777
// after it is dropped.
TEST(ExpandRuns, TokensStandForTheirWordsUpToTheEndPair) {
  Words received = kHeader;
  const Words tokens = {0x1234, 0x0000, 3, 0xFFFF, 2, 0x00F0, 0x0000, 0x0000, 0x7777};
  received.insert(received.end(), tokens.begin(), tokens.end());
  Words want = kHeader;
  const Words expanded = {0x1234, 0, 0, 0, 0xFFFF, 0xFFFF, 0x00F0};
  want.insert(want.end(), expanded.begin(), expanded.end());
  EXPECT_EQ(ExpandRuns(received, 1000), want);
  // A run is cut at the frame's size.
  EXPECT_EQ(ExpandRuns(received, 12).size(), 12u);
}

// Frames the host sends: built by the packet code, then decoded back.
struct FrameCase {
  const char* name;
  std::function<Words()> firing;  // firing words after the header
};

class UndoTransferRoundTrip : public testing::TestWithParam<FrameCase> {};

TEST_P(UndoTransferRoundTrip, CompressedAndPlainFramesComeBackAsBuilt) {
  Words built = kHeader;
  const Words firing = GetParam().firing();
  built.insert(built.end(), firing.begin(), firing.end());
  // The frame size is the header and the firing words together; it bounds both compression and
  // decoding.
  const auto frameWords = static_cast<int32_t>(built.size());
  for (bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    PrintConfig config;
    config.DATACOMPRESS = compress;
    config.USBPACKAGESIZE = 2048;
    config.USBTIMEOUT = 0;
    Words frame = built;
    // `spare` is a work buffer of the frame's size handed to CompressFrame.
    Words spare(built.size());
    FrameSendState state;
    test::RecordingPrompt prompt;
    ASSERT_TRUE(CompressFrame(frame, spare, frameWords, config, state, {}, prompt));
    // CompressFrame rewrites `frame` in place, and only its first `sentWords` words went out.
    const Words sent(frame.begin(), frame.begin() + state.sentWords);
    // Compression can be suppressed even when configured, so the decoder is told what was actually
    // sent.
    const bool sentCompressed = compress && !state.compressionSuppressed;
    EXPECT_EQ(UndoTransfer(sent, sentCompressed, frameWords), built);
  }
}

// Every seventh word is 0xFFFF, other multiples of three take a changing value (i = 3 gives
// 0x1237), and the rest are zero.
Words Mixed() {
  Words w;
  for (int i = 0; i < 5000; ++i) {
    w.push_back(i % 7 == 0 ? 0xFFFF : i % 3 == 0 ? static_cast<uint16_t>(0x1234 + i) : 0);
  }
  return w;
}

// A run of 70000 zeros cannot be counted by one 16-bit word. The last lambda names each instance
// after its case, so names must be valid test names.
INSTANTIATE_TEST_SUITE_P(
    Frames, UndoTransferRoundTrip,
    testing::Values(FrameCase{"Blank", [] { return Words(3000, 0); }},
                    FrameCase{"RunLongerThanOneCount", [] { return Words(70000, 0); }},
                    FrameCase{"SetRunsAndSwappedNibbles", [] { return Mixed(); }},
                    FrameCase{"NoRunsAtAll",
                              [] {
                                // The values 0x0101, 0x0102, … never repeat over 400 words, so no
                                // run forms.
                                Words w(400);
                                for (size_t i = 0; i < w.size(); ++i) {
                                  w[i] = static_cast<uint16_t>(0x0101 + i);
                                }
                                return w;
                              }}),
    [](const testing::TestParamInfo<FrameCase>& param) { return param.param.name; });

}  // namespace
}  // namespace jetdesk
