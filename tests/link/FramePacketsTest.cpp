/*
 * Tests how a raster frame is prepared and sent. CompressFrame swaps each firing word's middle
 * nibbles and calls the poll once. Then, when compression is on and pays, it replaces the firing
 * words with run pairs and literals and pads the frame to twice the packet size in words. It
 * records the word count to send and its checksum in FrameSendState and leaves a copy of the sent
 * firing words in the spare buffer. ExpandSentWords turns that copy back into the firing words.
 * SendFrameData writes the counted words little-endian in announced packets, with pauses, over a
 * recording transport on a virtual clock. The last test checks the two steps agree on the wire.
 */
#include "link/FramePackets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "raster/RasterEngine.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using Words = std::vector<uint16_t>;

// Header words chosen so that a swap or an encoding of the header would show.
const Words kHeader = {0x1234, 0x0000, 0xFFFF, 0x0000, 0x00F0, 0x0F00, 0xFFFF, 0xABCD, 0x0001};

Words Repeat(uint16_t word, size_t count) {
  return Words(count, word);
}

Words Concat(std::initializer_list<Words> parts) {
  Words all;
  for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Words FrameOf(const Words& firing) {
  return Concat({kHeader, firing});
}

// USBPACKAGESIZE is the packet size in bytes. USBTIMEOUT works as the pause in ms, as the sleeps
// of 25 below show.
PrintConfig SendConfig(bool compress, int32_t packetBytes, int32_t pauseMs) {
  PrintConfig config;
  config.DATACOMPRESS = compress;
  config.USBPACKAGESIZE = packetBytes;
  config.USBTIMEOUT = pauseMs;
  return config;
}

// One CompressFrame call on a frame of the given firing words, with a spare buffer
// that starts dirty so that missing clears show.
struct Compressed {
  // ok is CompressFrame's result, polls counts poll calls, and messages are whatever the prompt
  // was shown.
  bool ok = false;
  Words frame;
  Words spare;
  int polls = 0;
  std::vector<std::string> messages;
};

Compressed Compress(const Words& frameWords, const PrintConfig& config, FrameSendState& state) {
  Compressed c;
  c.frame = frameWords;
  // The spare starts as 0xAAAA, so any word the compressor fails to write or clear stays visible.
  c.spare = Repeat(0xAAAA, frameWords.size());
  test::RecordingPrompt prompt;
  c.ok = CompressFrame(
      c.frame, c.spare, static_cast<int32_t>(frameWords.size()), config, state, [&c] { ++c.polls; },
      prompt);
  c.messages = prompt.messages;
  return c;
}

// The firing words with every nibble swapped, as an uncompressed frame sends them.
Words Swapped(const Words& firing) {
  Words out = firing;
  std::transform(out.begin(), out.end(), out.begin(), NibbleSwap);
  return out;
}

// Checks what every prepared frame must satisfy: header as built, the checksum over
// exactly the words to send, those words inside the buffer, the spare holding the
// firing words as sent followed by zeros.
void ExpectConsistent(const Compressed& c, const FrameSendState& state, size_t frameWords) {
  ASSERT_TRUE(c.ok);
  ASSERT_LE(static_cast<size_t>(state.sentWords), c.frame.size());
  EXPECT_TRUE(std::equal(kHeader.begin(), kHeader.end(), c.frame.begin()));
  EXPECT_EQ(state.frameChecksum, FrameChecksum(c.frame.data(), state.sentWords));
  // The spare must start with the frame's words after the header as they stand after compression,
  // which are the words sent. Its last kFrameHeaderWords words must be zero, keeping it the length
  // of the whole frame.
  Words expectedSpare(c.frame.begin() + kFrameHeaderWords,
                      c.frame.begin() + static_cast<std::ptrdiff_t>(frameWords));
  expectedSpare.resize(frameWords, 0);
  EXPECT_EQ(c.spare, expectedSpare);
  // Every prepared frame polls exactly once; a missing or repeated poll fails here.
  EXPECT_EQ(c.polls, 1);
}

TEST(NibbleSwapTest, ExchangesBitsFourToSevenWithEightToEleven) {
  const struct {
    uint16_t in, out;
  } cases[] = {{0x1234, 0x1324}, {0xF00F, 0xF00F}, {0x0000, 0x0000}, {0xFFFF, 0xFFFF},
               {0x00F0, 0x0F00}, {0x0F00, 0x00F0}, {0xABCD, 0xACBD}};
  for (const auto& c : cases) EXPECT_EQ(NibbleSwap(c.in), c.out) << std::hex << c.in;
}

TEST(FrameChecksumTest, SumsWordAboveIndexModulo32Bits) {
  const Words ones = {0x0001, 0x0002, 0x0003};
  // Each term is the word shifted up 16 bits plus its 16-bit index: (1<<16|0)+(2<<16|1)+(3<<16|2)
  // = 0x00060003.
  EXPECT_EQ(FrameChecksum(ones.data(), 3), 0x00060003u);
  const Words high = {0xFFFF, 0xFFFF};  // 0xFFFF0000 + 0xFFFF0001 wraps
  EXPECT_EQ(FrameChecksum(high.data(), 2), 0xFFFE0001u);
  const Words zeros(65537, 0);  // indexes 0 … 65535 then 0 again
  // The 65537 zero words add indexes 0 to 65535, which is 65535*65536/2 = 0x7FFF8000. The last
  // word's index wraps to 0 and adds nothing.
  EXPECT_EQ(FrameChecksum(zeros.data(), 65537), 0x7FFF8000u);
  EXPECT_EQ(FrameChecksum(ones.data(), 0), 0u);
}

// Runs of 0x0000 or 0xFFFF become the word and a count, and other words go out swapped as
// literals. A single clear word still takes a pair. Counts stop at 65535, so 65536 zeros make a
// second pair of 1. The zeros after the tokens give a clear word with count 0.
TEST(CompressFrameTest, EncodesRunsWhenShorterAndPadsToTwoPacketsOfWords) {
  constexpr int32_t kPacket = 2048;  // pads to 4096 words
  const struct {
    const char* name;
    Words firing;
    Words tokens;  // expected words after the header
  } cases[] = {
      {"runs and swapped literals",
       Concat({Repeat(0, 4), {0x1234}, Repeat(0xFFFF, 4), {0x0001}}),
       {0x0000, 4, 0x1324, 0xFFFF, 4, 0x0001}},
      {"single marker word takes two",
       Concat({{0x0000, 0x00F0}, Repeat(0, 4)}),
       {0x0000, 1, 0x0F00, 0x0000, 4}},
      {"run of 65535 is one pair", Repeat(0, 65535), {0x0000, 65535}},
      {"run of 65536 splits", Repeat(0, 65536), {0x0000, 65535, 0x0000, 1}},
      {"set run splits then clear run",
       Concat({Repeat(0xFFFF, 65537), Repeat(0, 2)}),
       {0xFFFF, 65535, 0xFFFF, 2, 0x0000, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSendState state;
    const Words input = FrameOf(c.firing);
    const Compressed out = Compress(input, SendConfig(true, kPacket, 25), state);
    ExpectConsistent(out, state, input.size());
    EXPECT_FALSE(state.compressionSuppressed);
    // A 2048-byte packet pads the frame to 2 × 2048 = 4096 words counted from the frame start,
    // header included.
    EXPECT_EQ(state.sentWords, 2 * kPacket);
    // A frame shorter than the padding grows to it; a longer one keeps its size.
    EXPECT_EQ(out.frame.size(), std::max<size_t>(input.size(), 2 * kPacket));
    EXPECT_EQ(
        Words(out.frame.begin() + kFrameHeaderWords,
              out.frame.begin() + kFrameHeaderWords + static_cast<std::ptrdiff_t>(c.tokens.size())),
        c.tokens);
    EXPECT_TRUE(std::all_of(
        out.frame.begin() + kFrameHeaderWords + static_cast<std::ptrdiff_t>(c.tokens.size()),
        out.frame.end(), [](uint16_t w) { return w == 0; }));
  }
}

// The output preview reads a frame back from what was sent: whatever compression made of
// the firing words, expanding them gives the firing words as built, zeros after.
TEST(ExpandSentWordsTest, GivesBackTheFiringWordsCompressedOrNot) {
  Words mixed;
  for (uint16_t i = 0; i < 3000; ++i) {
    // Runs of 1 to 7 words cycle through clear, set and varied words, so runs, literals and short
    // runs all mix.
    const uint16_t kinds[] = {0x0000, 0xFFFF, static_cast<uint16_t>(i * 2654435761u >> 7)};
    mixed.insert(mixed.end(), static_cast<size_t>(i % 7 + 1), kinds[i % 3]);
  }
  const Words cases[] = {
      Concat({Repeat(0, 4), {0x1234}, Repeat(0xFFFF, 4), {0x0001}}),
      Concat({Repeat(0xFFFF, 65537), Repeat(0, 2), {0x00F0}}),
      Repeat(0, 70000),
      mixed,
  };
  for (const bool compress : {true, false}) {
    for (const Words& firing : cases) {
      FrameSendState state;
      const Words input = FrameOf(firing);
      const Compressed out = Compress(input, SendConfig(compress, 2048, 25), state);
      ASSERT_TRUE(out.ok);
      const bool sentCompressed = compress && !state.compressionSuppressed;
      Words expected = firing;
      expected.resize(out.spare.size(), 0);
      // The output is as long as the spare. Compressed or not, it must be the firing words as
      // built with zeros after; the nibble swap is undone either way.
      EXPECT_EQ(ExpandSentWords(out.spare, static_cast<int32_t>(input.size()), sentCompressed),
                expected)
          << "compress " << compress << ", " << firing.size() << " words";
    }
  }
}

TEST(ExpandSentWordsTest, StopsAtTheEndPairAndCutsRunsAtTheBuffer) {
  // 0x1234, then three clear words, then the end of the stream; the swap is undone after.
  const Words sent = {0x1324, 0x0000, 3, 0x0000, 0x0000, 0x5555, 0x5555, 0x5555};
  // 0x0000 followed by a count of 0 ends the stream, so the 0x5555 words after it are never read.
  EXPECT_EQ(ExpandSentWords(sent, 9 + 8, true), Words({0x1234, 0, 0, 0, 0, 0, 0, 0}));
  // A count of zero writes nothing; a run longer than the buffer stops at its end.
  EXPECT_EQ(ExpandSentWords({0xFFFF, 0, 0x0000, 60000, 0x1111}, 9 + 5, true),
            Words({0, 0, 0, 0, 0}));
  // The literal 0x00F0 comes back as 0x0F00. The run of 9 set words is cut to the two slots left.
  EXPECT_EQ(ExpandSentWords({0x00F0, 0xFFFF, 9}, 9 + 3, true), Words({0x0F00, 0xFFFF, 0xFFFF}));
  // Only the frame's firing words are read: here the first two.
  EXPECT_EQ(ExpandSentWords({0x0001, 0x0002, 0x0003}, 9 + 2, false), Words({0x0001, 0x0002, 0}));
}

TEST(CompressFrameTest, AllClearFrameOfTwoHundredThousandWords) {
  FrameSendState state;
  const Words input = FrameOf(Repeat(0, 200000));
  // 200000 zeros are 3 × 65535 + 3395, which gives the four pairs checked below. The padding of 2
  // × 64512 = 129024 words is shorter than the frame, so the frame keeps its size.
  const Compressed out = Compress(input, SendConfig(true, 64512, 25), state);
  ExpectConsistent(out, state, input.size());
  EXPECT_EQ(state.sentWords, 129024);
  EXPECT_EQ(out.frame.size(), input.size());
  const Words tokens = {0, 65535, 0, 65535, 0, 65535, 0, 3395};
  EXPECT_TRUE(std::equal(tokens.begin(), tokens.end(), out.frame.begin() + kFrameHeaderWords));
  // Word 17 is the first past the header's 9 words and the 8 token words.
  EXPECT_TRUE(
      std::all_of(out.frame.begin() + 17, out.frame.end(), [](uint16_t w) { return w == 0; }));
}

TEST(CompressFrameTest, EncodedFrameLongerThanPaddingIsSentAtItsLength) {
  Words firing;
  // Each group of four words encodes to three: the literal 0x1111, then 0x0000 with count 3. So
  // 50000 groups give 150000 words, more than the 129024-word padding, and the encoded length is
  // sent.
  for (int i = 0; i < 50000; ++i) firing.insert(firing.end(), {0x1111, 0, 0, 0});
  FrameSendState state;
  const Words input = FrameOf(firing);
  const Compressed out = Compress(input, SendConfig(true, 64512, 25), state);
  ExpectConsistent(out, state, input.size());
  EXPECT_EQ(state.sentWords, kFrameHeaderWords + 150000);
}

TEST(CompressFrameTest, SendsWholeFrameWhenEncodingDoesNotPayOrIsOff) {
  const Words withRuns = Concat({{0x1234}, Repeat(0, 20)});
  const struct {
    const char* name;
    bool compress;
    bool suppressedBefore;
    Words firing;
    bool suppressedAfter;
  } cases[] = {
      {"no runs grows", true, false, {0x1234, 0x0000, 0x5678}, true},
      {"equal length is no gain", true, false, {0x0000, 0x0000, 0x1111}, true},
      {"suppressed earlier in the page", true, true, withRuns, true},
      {"compression off", false, false, withRuns, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSendState state;
    state.compressionSuppressed = c.suppressedBefore;
    const Words input = FrameOf(c.firing);
    const Compressed out = Compress(input, SendConfig(c.compress, 2048, 25), state);
    ExpectConsistent(out, state, input.size());
    EXPECT_EQ(state.sentWords, static_cast<int32_t>(input.size()));
    EXPECT_EQ(out.frame, FrameOf(Swapped(c.firing)));
    EXPECT_EQ(state.compressionSuppressed, c.suppressedAfter);
  }
}

TEST(CompressFrameTest, SuppressionSticksForLaterFramesOfThePage) {
  FrameSendState state;
  const PrintConfig config = SendConfig(true, 2048, 25);
  // Two literal words with no runs set the suppression that the next frame inherits.
  Compress(FrameOf({0x1234, 0x5678}), config, state);
  ASSERT_TRUE(state.compressionSuppressed);
  const Words sparse = FrameOf(Repeat(0, 100));
  const Compressed out = Compress(sparse, config, state);
  ExpectConsistent(out, state, sparse.size());
  EXPECT_EQ(state.sentWords, static_cast<int32_t>(sparse.size()));
  // A frame of only zeros that would encode well is still sent whole; swapping leaves zeros as
  // they are.
  EXPECT_EQ(out.frame, sparse);
}

TEST(CompressFrameTest, ReusedStateAndGrownFrameGiveTheSameResultAsFreshOnes) {
  const PrintConfig config = SendConfig(true, 2048, 25);
  const Words first = FrameOf(Concat({Repeat(0xFFFF, 30), {0x1234, 0x4321}, Repeat(0, 30)}));
  const Words second = FrameOf(Concat({{0x0F0F}, Repeat(0, 40), {0x7777}, Repeat(0, 20)}));
  FrameSendState reused;
  Compressed grown = Compress(first, config, reused);
  // The first frame has grown to the padding length, so words past the second frame's N still hold
  // the first frame's tokens.
  ASSERT_GT(grown.frame.size(), first.size());
  // The next frame is built over the first N words of the grown buffer.
  std::copy(second.begin(), second.end(), grown.frame.begin());
  test::RecordingPrompt prompt;
  // An empty poll function is accepted here. The comparison with a fresh run shows nothing from
  // the first frame survives past N in the frame or the spare.
  ASSERT_TRUE(CompressFrame(grown.frame, grown.spare, static_cast<int32_t>(second.size()), config,
                            reused, {}, prompt));
  FrameSendState fresh;
  const Compressed expected = Compress(second, config, fresh);
  EXPECT_EQ(grown.frame, expected.frame);
  EXPECT_EQ(grown.spare, expected.spare);
  EXPECT_EQ(reused.sentWords, fresh.sentWords);
  EXPECT_EQ(reused.frameChecksum, fresh.frameChecksum);
}

TEST(CompressFrameTest, PollRunsOnceBetweenSwapAndEncoding) {
  Words frame = FrameOf(Concat({{0x1234}, Repeat(0, 5)}));
  Words spare(frame.size());
  Words seen;
  FrameSendState state;
  test::RecordingPrompt prompt;
  ASSERT_TRUE(CompressFrame(
      frame, spare, static_cast<int32_t>(frame.size()), SendConfig(true, 2048, 25), state,
      [&] { seen = frame; }, prompt));
  // The poll sees the firing words already swapped but not yet replaced by tokens.
  EXPECT_EQ(seen, FrameOf(Concat({{0x1324}, Repeat(0, 5)})));
  EXPECT_NE(frame, seen);  // encoded after the poll
}

TEST(CompressFrameTest, RefusesBuffersShorterThanTheFrameWithoutTouchingThem) {
  const Words input = FrameOf({0x1234, 0x0000});
  const auto n = static_cast<int32_t>(input.size());
  const struct {
    const char* name;
    int32_t firingWords;
    size_t frameSize;
    size_t spareSize;
  } cases[] = {
      {"shorter than the header", kFrameHeaderWords - 1, input.size(), input.size()},
      {"frame buffer too short", n + 1, input.size(), input.size() + 1},
      {"spare buffer too short", n, input.size(), input.size() - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Words frame = input;
    frame.resize(c.frameSize);
    Words spare(c.spareSize, 0xAAAA);
    const Words frameBefore = frame, spareBefore = spare;
    FrameSendState state;
    test::RecordingPrompt prompt;
    EXPECT_FALSE(
        CompressFrame(frame, spare, c.firingWords, SendConfig(true, 2048, 25), state, {}, prompt));
    EXPECT_EQ(frame, frameBefore);
    EXPECT_EQ(spare, spareBefore);
    EXPECT_TRUE(prompt.messages.empty());
  }
}

// --- Sending ------------------------------------------------------------------------

// A transport that records announcements and writes with the virtual time they happen
// at; writes can be made to fail by their running number.
class RecordingUsb final : public UsbTransport {
 public:
  explicit RecordingUsb(Clock& clock) : clock_(clock) {}
  int32_t ReadData(int32_t, uint8_t*, int32_t, int32_t) override { return -1; }
  int32_t VenderRead(uint8_t*) override { return -1; }
  // Every call is recorded in the trace with the virtual time, so pauses show as jumps in the time
  // stamps.
  int32_t VenderScanOrPrint(int32_t, int32_t length) override {
    trace += "A" + std::to_string(length) + "@" + std::to_string(clock_.NowMs()) + " ";
    return 0;
  }
  int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                    int32_t timeoutMs) override {
    // The index counts failed writes too, so failWrite picks a write by its running number.
    const int index = writes++;
    const bool fail = failWrite && failWrite(index);
    trace += "W" + std::to_string(length) + (fail ? "!" : "") + "@" +
             std::to_string(clock_.NowMs()) + " ";
    // Every raster write must go to the raster pipe with the fixed packet write time-out.
    EXPECT_EQ(pipe, kRasterPipe);
    EXPECT_EQ(timeoutMs, kPacketWriteTimeoutMs);
    if (onWrite) onWrite();
    if (fail) return -1;
    packets.push_back(length);
    bytes.insert(bytes.end(), buffer, buffer + length);
    return 0;
  }

  std::string trace;                   // "A<len>@<ms> W<len>[!]@<ms> …", ! = failed
  int writes = 0;                      // WriteData calls, failed ones included
  std::vector<int32_t> packets;        // lengths of the successful writes, bytes
  std::vector<uint8_t> bytes;          // everything written successfully
  std::function<bool(int)> failWrite;  // fails write number n when true; may be empty
  std::function<void()> onWrite;       // called on every write; may be empty

 private:
  Clock& clock_;
};

// Words 0, 1, 2, … so that misplaced or missing bytes show.
Words Numbered(size_t count) {
  Words words(count);
  // Each word's low byte is one more than its high byte, so swapped or shifted bytes show.
  for (size_t i = 0; i < count; ++i) words[i] = static_cast<uint16_t>(i * 0x0101 + 1);
  return words;
}

std::vector<uint8_t> LittleEndianBytes(const Words& words, size_t count) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < count; ++i) {
    // Low byte first, and only the first count words.
    bytes.push_back(static_cast<uint8_t>(words[i] & 0xFF));
    bytes.push_back(static_cast<uint8_t>(words[i] >> 8));
  }
  return bytes;
}

TEST(SendFrameDataTest, SplitsIntoPacketsAndSendsWordsLittleEndian) {
  const struct {
    int32_t sentWords;
    int32_t packetBytes;
    std::vector<int32_t> packets;
    uint64_t pauses;
  } cases[] = {
      {100000, 64512, {64512, 64512, 64512, 6464}, 5},
      {2048, 2048, {2048, 2048}, 2},
      {5, 2048, {10}, 2},
      {0, 2048, {}, 0},
  };
  const Words frame = Numbered(100003);  // a little more than is sent
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentWords);
    VirtualClock clock;
    RecordingUsb usb(clock);
    const std::atomic<bool> quit{false};
    EXPECT_TRUE(
        SendFrameData(usb, clock, frame, c.sentWords, SendConfig(false, c.packetBytes, 25), quit));
    EXPECT_EQ(usb.packets, c.packets);
    EXPECT_EQ(usb.bytes, LittleEndianBytes(frame, static_cast<size_t>(c.sentWords)));
    EXPECT_EQ(clock.SleepCount(), c.pauses);
    EXPECT_EQ(clock.SleptMs(), c.pauses * 25);
  }
}

TEST(SendFrameDataTest, AnnouncesEachPacketAndPausesAfterItAndBeforeTheLastWrite) {
  VirtualClock clock;
  RecordingUsb usb(clock);
  const std::atomic<bool> quit{false};
  ASSERT_TRUE(
      SendFrameData(usb, clock, Numbered(100000), 100000, SendConfig(false, 64512, 25), quit));
  // The pause follows each write, and the short last packet also waits 25 ms between its
  // announcement and its write.
  EXPECT_EQ(usb.trace,
            "A64512@0 W64512@0 A64512@25 W64512@25 A64512@50 W64512@50 A6464@75 W6464@100 ");
  EXPECT_EQ(clock.NowMs(), 125u);
}

TEST(SendFrameDataTest, FailedWriteIsAnnouncedAndWrittenAgainAfterAPause) {
  const struct {
    const char* name;
    int32_t sentWords;
    const char* trace;
  } cases[] = {
      {"full packet", 2048, "A2048@0 W2048@0 A2048@25 W2048!@25 A2048@75 W2048@75 "},
      {"last packet", 1025, "A2048@0 W2048@0 A2@25 W2!@50 A2@100 W2@100 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    RecordingUsb usb(clock);
    usb.failWrite = [](int n) { return n == 1; };
    const std::atomic<bool> quit{false};
    const Words frame = Numbered(static_cast<size_t>(c.sentWords));
    EXPECT_TRUE(SendFrameData(usb, clock, frame, c.sentWords, SendConfig(false, 2048, 25), quit));
    EXPECT_EQ(usb.trace, c.trace);
    EXPECT_EQ(usb.bytes, LittleEndianBytes(frame, frame.size()));
  }
}

TEST(SendFrameDataTest, GivesUpOnALostLinkAndStopsAtQuit) {
  // Closing the program waits this long for the print thread, ms.
  constexpr uint64_t kStopBoundMs = 1000;
  const struct {
    const char* name;
    bool quitBefore;
    bool quitOnFirstWrite;
    bool writesFail;
    int32_t pauseMs;  // USBTIMEOUT
    int writes;
  } cases[] = {
      {"link lost", false, false, true, 25, kMaxPacketWriteAttempts},
      {"quit while retrying", false, true, true, 25, 1},
      {"quit before sending", true, false, true, 25, 0},
      {"quit during a long pause after a packet", false, true, false, 10000, 1},
      {"quit during a long pause before a retry", false, true, true, 10000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    RecordingUsb usb(clock);
    // Setting quit from the first write shows the loop checks quit between tries and during
    // pauses. Even a 10000 ms pause ends before kStopBoundMs.
    std::atomic<bool> quit{c.quitBefore};
    usb.failWrite = [&c](int) { return c.writesFail; };
    if (c.quitOnFirstWrite) usb.onWrite = [&quit] { quit = true; };
    EXPECT_FALSE(
        SendFrameData(usb, clock, Numbered(4096), 4096, SendConfig(false, 2048, c.pauseMs), quit));
    EXPECT_EQ(usb.writes, c.writes);  // nothing after the failing packet either
    if (c.quitBefore || c.quitOnFirstWrite) {
      EXPECT_LT(clock.NowMs(), kStopBoundMs);
    }
  }
}

TEST(SendFrameDataTest, RefusesUnusablePacketSizesAndWordCountsOutsideTheFrame) {
  const struct {
    int32_t packetBytes;
    int32_t sentWords;
  } cases[] = {{0, 10}, {-512, 10}, {kMaxPacketBytes + 1, 10}, {2048, 11}, {2048, -1}};
  const Words frame = Numbered(10);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.packetBytes << " " << c.sentWords);
    VirtualClock clock;
    RecordingUsb usb(clock);
    const std::atomic<bool> quit{false};
    EXPECT_FALSE(
        SendFrameData(usb, clock, frame, c.sentWords, SendConfig(false, c.packetBytes, 25), quit));
    EXPECT_EQ(usb.trace, "");
  }
}

TEST(FramePacketsTest, WordsOnTheWireAreExactlyTheWordsSummedAndEndWithTheEndPair) {
  FrameSendState state;
  const PrintConfig config = SendConfig(true, 2048, 25);
  // The frame is one literal and 300 zeros: 0x1324, then the pair 0x0000, 300. That is padded to
  // 4096 words, sent as 8192 bytes in four 2048-byte packets.
  const Compressed out = Compress(FrameOf(Concat({{0x1234}, Repeat(0, 300)})), config, state);
  ASSERT_TRUE(out.ok);
  VirtualClock clock;
  RecordingUsb usb(clock);
  const std::atomic<bool> quit{false};
  ASSERT_TRUE(SendFrameData(usb, clock, out.frame, state.sentWords, config, quit));
  Words wire(usb.bytes.size() / 2);
  for (size_t i = 0; i < wire.size(); ++i) {
    wire[i] = static_cast<uint16_t>(usb.bytes[2 * i] | usb.bytes[2 * i + 1] << 8);
  }
  ASSERT_EQ(wire.size(), 4096u);
  EXPECT_EQ(FrameChecksum(wire.data(), static_cast<int32_t>(wire.size())), state.frameChecksum);
  // Words 12 and 13 follow the tokens at 9 to 11. They are a clear word with count 0, which
  // ExpandSentWords takes as the end of the stream.
  EXPECT_EQ(wire[12], 0u);
  EXPECT_EQ(wire[13], 0u);
}

}  // namespace
}  // namespace jetdesk
