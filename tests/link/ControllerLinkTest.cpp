/*
 * Tests ControllerLink against FakeController, a transport that records every write, announcement
 * and read time-out, all on a virtual clock. The fake answers reads from a scripted queue first;
 * otherwise it echoes the last command's code plus one, or times out. LinkFixture wires clock,
 * transport, PrintRun and link together and marks the link connected. The tests cover command
 * packet layout, clamping and retrying writes, read tries and reply decoding, and the pause inside
 * an exchange. They also cover the waits that end on link loss, quit or device arrival, and the
 * order and pending bits of SendParameters.
 */
#include "link/ControllerLink.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using Packet = std::vector<uint8_t>;

// A controller on the other end of the pipes: it records what it is sent and answers
// each command with its code + 1, unless replies are scripted or it is told to stay
// silent.
class FakeController final : public UsbTransport {
 public:
  explicit FakeController(Clock& clock) : clock_(clock) {}

  // Only kReplyPipe yields data. Returning 0 stands for a time-out with nothing received, which is
  // what the link sees once the script is empty and echo is off.
  int32_t ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) override {
    readTimeouts.push_back(timeoutMs);
    if (pipe != kReplyPipe) return -1;
    Packet reply;
    if (!scripted.empty()) {
      reply = scripted.front();
      scripted.pop_front();
    } else if (echo && !commands.empty()) {
      reply.assign(kReplyPacketBytes, 0);
      // The command code sits in byte 2 of a command packet, as the packet layout cases show.
      reply[0] = static_cast<uint8_t>(commands.back()[2] + 1);
    } else {
      return 0;  // time-out: nothing received
    }
    // Copies no more than the caller's buffer holds and reports how many bytes it gave.
    const size_t n = std::min(reply.size(), static_cast<size_t>(length));
    std::copy_n(reply.begin(), n, buffer);
    return static_cast<int32_t>(n);
  }
  int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                    int32_t timeoutMs) override {
    writeTimeouts.push_back(timeoutMs);
    // Each failing write consumes one count, returns -1 and is not recorded as a command.
    if (failWrites > 0) {
      --failWrites;
      return -1;
    }
    if (pipe == kCommandPipe) commands.emplace_back(buffer, buffer + length);
    return 0;
  }
  // Command writes are announced with their length; SendCommand announces 9 bytes each time.
  int32_t VenderScanOrPrint(int32_t, int32_t announcedLength) override {
    announcements.push_back(announcedLength);
    return 0;
  }
  int32_t VenderRead(uint8_t* value) override {
    // The probe fails until virtual time reaches presentFromMs, which lets WaitForDevice's rescans
    // be counted.
    if (clock_.NowMs() < presentFromMs) return -1;
    *value = 0x21;
    return 0;
  }

  // Command codes written so far, in order.
  std::vector<uint8_t> Codes() const {
    std::vector<uint8_t> codes;
    for (const Packet& p : commands) codes.push_back(p[2]);
    return codes;
  }

  bool echo = true;                    // answer each command with code + 1
  std::deque<Packet> scripted;         // replies to give first
  int failWrites = 0;                  // the next writes that fail
  uint64_t presentFromMs = 0;          // virtual time from which the probe succeeds
  std::vector<Packet> commands;        // command packets received
  std::vector<int32_t> announcements;  // lengths announced
  std::vector<int32_t> readTimeouts;   // time-outs of the reads, ms
  std::vector<int32_t> writeTimeouts;  // time-outs of the writes, ms

 private:
  Clock& clock_;
};

// Members are built in declaration order, so the clock exists before the transport that holds a
// reference to it. The link comes last, taking transport, clock and run.
struct LinkFixture {
  VirtualClock clock;
  FakeController usb{clock};
  PrintRun run;
  ControllerLink link{usb, clock, run};
  LinkFixture() { link.connected = true; }
};

// The reply is kReplyPacketBytes long and zero-filled, with the code in byte 0 and each given
// (offset, value) written over it.
Packet Reply(uint8_t code, std::initializer_list<std::pair<size_t, uint8_t>> bytes = {}) {
  Packet reply(kReplyPacketBytes, 0);
  reply[0] = code;
  for (const auto& [offset, value] : bytes) reply[offset] = value;
  return reply;
}

// The cases expect that codes 3 and 184 carry a's low and high bytes in bytes 3 and 4, code 5 puts
// b in byte 4, and code 200 keeps only a's low byte. For code 17, byte 3 follows the compress
// flag, not a. Every packet ends with 0x5A, 0xA5.
TEST(CommandPacket, LayoutsOfBothFormsAndThePageStart) {
  struct Case {
    uint8_t code;
    int32_t a, b;
    bool compress;
    std::array<uint8_t, 9> bytes;
  } cases[] = {
      {3, 0x1234, 0, false, {0, 0, 3, 0x34, 0x12, 0, 0, 0x5A, 0xA5}},
      {5, 0x1234, 1, false, {0, 0, 5, 0x34, 0x01, 0, 0, 0x5A, 0xA5}},
      {184, 0x1234, 7, false, {0, 0, 184, 0x34, 0x12, 0, 0, 0x5A, 0xA5}},
      {200, 0x1234, 0, false, {0, 0, 200, 0x34, 0, 0, 0, 0x5A, 0xA5}},
      {17, 0, 0, true, {0, 0, 17, 0x51, 0, 0, 0, 0x5A, 0xA5}},
      {17, 0x51, 0, false, {0, 0, 17, 0x00, 0, 0, 0, 0x5A, 0xA5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildCommandPacket(c.code, c.a, c.b, 0, 0, c.compress), c.bytes)
        << static_cast<int>(c.code);
  }
}

TEST(ControllerLink, SendCommandClampsTheWriteTimeOutAndRetriesFailedWrites) {
  // A 5 ms time-out is raised to 10, 30 is kept, and 5000 is capped at 3000. The two retries after
  // failed writes use 30 each, and every try is announced again with 9 bytes before SendCommand
  // returns 1.
  for (const auto& [asked, used] : {std::pair{5, 10}, {30, 30}, {5000, 3000}}) {
    LinkFixture f;
    f.usb.failWrites = 2;
    EXPECT_EQ(f.link.SendCommand(kCmdPoll, 0, 0, 0, 0, asked), 1);
    EXPECT_EQ(f.usb.writeTimeouts, (std::vector<int32_t>{used, 30, 30}));
    EXPECT_EQ(f.usb.announcements, (std::vector<int32_t>{9, 9, 9}));
    EXPECT_EQ(f.link.lastCommand, kCmdPoll);
  }
}

TEST(ControllerLink, AWriteThatNeverGoesThroughIsGivenUp) {
  LinkFixture f;
  f.usb.failWrites = 1000000;
  EXPECT_EQ(f.link.SendCommand(kCmdPoll, 0, 0, 0, 0, 30), 0);
  // Even with a million failing writes, SendCommand stops after fewer than 1000 tries and returns
  // 0.
  EXPECT_LT(f.usb.writeTimeouts.size(), 1000u);
}

TEST(ControllerLink, ReadReplyTimeOutsTriesAndNotReady) {
  // A 30 ms read time-out is kept, while 31 and 2000 both become 50. Three tries that all get
  // replies coded 0xFF end in kReplyNotReady and leave lastReply at kNoCode.
  for (const auto& [asked, used] : {std::pair{30, 30}, {31, 50}, {2000, 50}}) {
    LinkFixture f;
    f.usb.echo = false;
    f.usb.scripted = {Reply(0xFF), Reply(0xFF), Reply(0xFF)};
    EXPECT_EQ(f.link.ReadReply(3, asked), kReplyNotReady);
    EXPECT_EQ(f.link.lastReply, kNoCode);
    EXPECT_EQ(f.usb.readTimeouts, (std::vector<int32_t>(3, used)));
  }
  LinkFixture f;
  f.usb.echo = false;
  // Nine tries are asked for and six not-ready replies are scripted, yet only five reads happen.
  f.usb.scripted = {Reply(0xFF), Reply(0xFF), Reply(0xFF), Reply(0xFF), Reply(0xFF), Reply(0xFF)};
  EXPECT_EQ(f.link.ReadReply(9, 30), kReplyNotReady);
  EXPECT_EQ(f.usb.readTimeouts.size(), 5u);  // at most five tries
}

TEST(ControllerLink, RepliesAreDecoded) {
  LinkFixture f;
  f.usb.echo = false;
  f.usb.scripted = {
      Reply(13, {{1, 0x10}, {2, 0x34}, {3, 0x12}, {4, 0xFF}, {10, 0x39}, {11, 0x30}, {12, 0x07}})};
  ASSERT_EQ(f.link.ReadReply(3, 30), 1);
  EXPECT_EQ(f.link.lastReply, 13);
  EXPECT_EQ(f.link.status, 0x10);
  EXPECT_EQ(f.link.requestIndex, 0x1234);
  EXPECT_EQ(f.link.requestFlag, 0xFF);
  EXPECT_EQ(f.link.rasterX, 0x3039);
  EXPECT_EQ(f.link.rasterY, 7);
  const RasterPosition reported = f.link.rasterPosition;
  EXPECT_EQ(reported.x, 0x3039);
  EXPECT_EQ(reported.y, 7);
  EXPECT_EQ(reported.reply, 1u);

  // Code 26 fills dmaCode from bytes 2 to 5 and dramCode from bytes 6 to 9, both little-endian.
  // The earlier reply code 13 moves to previousReply[0].
  f.usb.scripted = {Reply(26, {{2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}})};
  ASSERT_EQ(f.link.ReadReply(3, 30), 1);
  EXPECT_EQ(f.link.dmaCode, 0x04030201u);
  EXPECT_EQ(f.link.dramCode, 0x08070605u);
  EXPECT_EQ(f.link.previousReply[0], 13);

  // Nothing received: the cleared area reads as reply code 0.
  f.link.SendCommand(kCmdPoll, 0, 0, 0, 0, 30);
  ASSERT_EQ(f.link.ReadReply(3, 30), 1);
  EXPECT_EQ(f.link.lastReply, 0);
}

TEST(ControllerLink, NotConnectedReadsNothing) {
  LinkFixture f;
  f.link.connected = false;
  // Unconnected, ReadReply returns 0 without touching the transport.
  EXPECT_EQ(f.link.ReadReply(3, 30), 0);
  EXPECT_TRUE(f.usb.readTimeouts.empty());
}

TEST(ControllerLink, ExchangePausesBeforeItsReply) {
  LinkFixture f;
  // The exchange announces the 9-byte command and waits 50 ms of virtual time. It then announces a
  // 16-byte read, whose echoed reply is the command's code plus one.
  EXPECT_EQ(f.link.ExchangeCommand(kCmdLockedStart, 0, 0, 0, 0, 30), 1);
  EXPECT_EQ(f.link.lastReply, 173);
  EXPECT_EQ(f.clock.SleptMs(), 50u);
  EXPECT_EQ(f.usb.announcements, (std::vector<int32_t>{9, 16}));
}

TEST(ControllerLink, WaitingForAReplyEndsWhenTheLinkIsLostOrTheProgramCloses) {
  LinkFixture f;
  f.usb.echo = false;  // the controller never answers
  // With no answer, ReleaseExchange gives up once virtual time passes kLinkLostAfterMs, and less
  // than a second after that.
  EXPECT_FALSE(f.link.ReleaseExchange());
  EXPECT_GE(f.clock.NowMs(), kLinkLostAfterMs);
  EXPECT_LT(f.clock.NowMs(), kLinkLostAfterMs + 1000);

  LinkFixture closing;
  closing.usb.echo = false;
  // With quit already set, the same wait ends within the first second instead of waiting for link
  // loss.
  closing.run.quit = true;
  EXPECT_FALSE(closing.link.ReleaseExchange());
  EXPECT_LT(closing.clock.NowMs(), 1000u);

  LinkFixture answering;
  EXPECT_TRUE(answering.link.ReleaseExchange());
  EXPECT_EQ(answering.link.lastReply, kConsumed);
}

TEST(ControllerLink, WaitForDeviceScansTheBusesEveryFiveSeconds) {
  LinkFixture f;
  // The device appears at 12000 ms. With a scan every five seconds, rescans at 5 s and 10 s come
  // before it shows up, so busRescans is 2.
  f.usb.presentFromMs = 12000;
  EXPECT_TRUE(f.link.WaitForDevice(0));
  EXPECT_TRUE(f.link.connected);
  EXPECT_EQ(f.link.busRescans, 2u);
  EXPECT_GE(f.clock.NowMs(), 12000u);

  LinkFixture bounded;
  // A device that never appears, with a 3000 ms limit, gives false and stays disconnected. Virtual
  // time stops less than 100 ms past the limit.
  bounded.usb.presentFromMs = UINT64_MAX;
  EXPECT_FALSE(bounded.link.WaitForDevice(3000));
  EXPECT_FALSE(bounded.link.connected);
  EXPECT_LT(bounded.clock.NowMs(), 3100u);
}

TEST(ControllerLink, SendParametersInTheControllersOrder) {
  test::TempDir dir;
  PrintConfig config;
  // none.ini is never created in the new directory, so the settings are what Load leaves when no
  // file exists. The switches are then set by hand.
  config.Load(dir.path() / "none.ini");
  config.ENMOTORSETTING = true;
  config.ENSPEED = true;
  config.UCSPEED = 2;
  config.ENXMOTORSETTING = true;
  config.FACTORYRESTOREENABLE = true;
  config.EdLRCrcValue = 0x1234;
  config.CrcAddorSub = 1;
  JobGeometry geometry;
  geometry.leftMarginSteps = 1995;
  geometry.columns = 12000;
  LinkFixture f;
  // Both parameter groups are pending. The expected code list is the order the controller takes
  // them in, hand-over parameters first.
  f.link.PendingParams = kParamsAtHandOver | kParamsBeforeSending;
  std::atomic<bool> leaderPending{false};
  ASSERT_TRUE(f.link.SendParameters(config, geometry, leaderPending));
  EXPECT_EQ(f.usb.Codes(), (std::vector<uint8_t>{1,   3,   7,   5,   9,   184, 186, 188, 190, 198,
                                                 200, 208, 210, 212, 214, 216, 218, 220, 222, 224,
                                                 226, 228, 230, 232, 204, 234, 236, 238}));
  EXPECT_TRUE(leaderPending);
  // Only 0x020, a bit of the hand-over word that no group uses, is left.
  EXPECT_EQ(f.link.PendingParams.load(), 0x020);
  const Packet& end = f.usb.commands[1];
  // The first command packet sent after the first carries the left margin plus the columns, 1995 +
  // 12000 = 13995, little-endian in bytes 3 and 4.
  EXPECT_EQ(end[3] | end[4] << 8, 1995 + 12000);
  const Packet& correction = f.usb.commands[3];
  // The correction packet carries 0x34, the low byte of 0x1234, then the direction 1.
  EXPECT_EQ(correction[3], 0x34);
  EXPECT_EQ(correction[4], 1);
  const Packet& factoryRatio = f.usb.commands[25];
  EXPECT_EQ(factoryRatio[3], 3);  // the configured value: encoder type 3, ratio 0
}

// The correction command carries the value in its first byte and the direction
// (CrcAddorSub) in its second, whatever the direction is.
TEST(ControllerLink, CorrectionCarriesValueAndDirection) {
  const struct {
    int32_t value;      // EdLRCrcValue
    uint8_t direction;  // CrcAddorSub
    uint8_t byte0, byte1;
  } cases[] = {{0x1234, 1, 0x34, 0x01}, {-5, 0, 0xFB, 0x00}, {7, 2, 0x07, 0x02}};
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    PrintConfig config;
    config.Load(dir.path() / "none.ini");
    config.EdLRCrcValue = c.value;
    config.CrcAddorSub = c.direction;
    LinkFixture f;
    f.link.PendingParams = kParamCorrection;
    std::atomic<bool> leaderPending{false};
    ASSERT_TRUE(f.link.SendParameters(config, JobGeometry{}, leaderPending));
    ASSERT_EQ(f.usb.Codes(), std::vector<uint8_t>{kCmdCorrection});
    const Packet& correction = f.usb.commands[0];
    EXPECT_EQ(correction[3], c.byte0);
    EXPECT_EQ(correction[4], c.byte1);
  }
}

TEST(ControllerLink, GroupsWhoseSwitchIsOffStayPending) {
  test::TempDir dir;
  PrintConfig config;
  config.Load(dir.path() / "none.ini");
  LinkFixture f;
  f.link.PendingParams = kParamsAtHandOver;
  std::atomic<bool> leaderPending{false};
  ASSERT_TRUE(f.link.SendParameters(config, JobGeometry{}, leaderPending));
  // With the switches as Load leaves them, only the five hand-over codes go out. The speed-level
  // and paper-motor bits stay pending alongside 0x020.
  EXPECT_EQ(f.usb.Codes(), (std::vector<uint8_t>{1, 3, 7, 5, 9}));
  EXPECT_EQ(f.link.PendingParams.load(), 0x020 | kParamSpeedLevel | kParamPaperMotor);
}

}  // namespace
}  // namespace jetdesk
