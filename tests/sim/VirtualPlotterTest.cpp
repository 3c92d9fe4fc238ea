// The controller at the packet level: presence, announcements, command packets, the
// answers of the command table and the frame exchanges, and the faults it plays.

#include "sim/VirtualPlotter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "link/ControllerLink.h"
#include "link/FramePackets.h"
#include "platform/Clock.h"

namespace jetdesk {
namespace {

using Reply = std::array<uint8_t, kReplyPacketBytes>;

// A plotter with one HP45 cartridge in holder slot 0 and no column offsets.
PrintConfig TinyHead() {
  PrintConfig head;
  head.nozzlesPerCartridge = kHp45Nozzles;
  head.firingSlots = kHp45FiringSlots;
  head.JetPrintHead = 1;
  head.JetPrintHeadOpenStatus[0] = head.JetPrintHeadOpenStatus[1] = 1;
  head.EdStepB = 1096;
  return head;
}

class PlotterPackets : public testing::Test {
 protected:
  VirtualPlotter Make(const std::string& faults = "", bool keepFinishedJobs = false) {
    VirtualPlotterOptions options;
    options.settings = TinyHead();
    options.keepFinishedJobs = keepFinishedJobs;
    std::string error;
    EXPECT_TRUE(ParseFaultPlan(faults, options.faults, error)) << error;
    return VirtualPlotter(clock, options);
  }
  // Locks a job in, sends its layout (one cartridge, passes of `columns` step columns) and
  // starts it, as the print thread does.
  static void StartJob(VirtualPlotter& p, int32_t columns = 8) {
    Exchange(p, kCmdLockedStart);
    Exchange(p, kCmdStartColumn, 400);
    Exchange(p, kCmdEndColumn, 400 + columns);
    Exchange(p, kCmdPaperStep, 1096);
    Exchange(p, kCmdResolution, 6653);
    EXPECT_EQ(Exchange(p, kCmdJobStart, 0, 1)[0], 12);
  }
  // Announces and writes one command.
  static void Send(VirtualPlotter& p, uint8_t code, int32_t a = 0, int32_t b = 0,
                   bool compressed = false) {
    const auto packet = BuildCommandPacket(code, a, b, 0, 0, compressed);
    p.VenderScanOrPrint(0, kPlotterCommandBytes);
    ASSERT_EQ(p.WriteData(kCommandPipe, packet.data(), kPlotterCommandBytes, 30), 0);
  }
  // Announces and reads one reply; an empty reply when the read timed out.
  static Reply Read(VirtualPlotter& p) {
    Reply reply{};
    p.VenderScanOrPrint(0, kPlotterReplyBytes);
    p.ReadData(kReplyPipe, reply.data(), kPlotterReplyBytes, 30);
    return reply;
  }
  static Reply Exchange(VirtualPlotter& p, uint8_t code, int32_t a = 0, int32_t b = 0,
                        bool compressed = false) {
    Send(p, code, a, b, compressed);
    return Read(p);
  }
  static void SendWords(VirtualPlotter& p, const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
      bytes.push_back(static_cast<uint8_t>(w & 0xFF));
      bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    p.VenderScanOrPrint(0, static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(p.WriteData(kRasterPipe, bytes.data(), static_cast<int32_t>(bytes.size()), 1000), 0);
  }
  static uint32_t Le32(const Reply& r, size_t at) {
    return static_cast<uint32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16) |
           static_cast<uint32_t>(r[at + 3]) << 24;
  }
  static std::vector<uint16_t> SomeFrame() {
    std::vector<uint16_t> words(20, 0);
    words[9] = 0x0001;  // column A of slot 0, nozzle 0, step column 0 (the swap keeps it)
    words[15] = 0x1234;
    return words;
  }

  VirtualClock clock;
};

TEST_F(PlotterPackets, PresenceByteUntilUnpluggedAndBackAfterItsTime) {
  VirtualPlotter p = Make();
  uint8_t value = 0;
  EXPECT_EQ(p.VenderRead(&value), 0);
  EXPECT_EQ(value, 0x21);
  p.Unplug(2000);
  EXPECT_EQ(p.VenderRead(&value), -1);
  EXPECT_EQ(p.VenderScanOrPrint(0, 9), -1);
  const auto packet = BuildCommandPacket(69, 0, 0, 0, 0, false);
  EXPECT_EQ(p.WriteData(kCommandPipe, packet.data(), 9, 30), -1);
  Reply reply{};
  EXPECT_EQ(p.ReadData(kReplyPipe, reply.data(), 16, 30), -1);
  clock.SleepMs(1999);
  EXPECT_EQ(p.VenderRead(&value), -1);
  clock.SleepMs(1);
  EXPECT_EQ(p.VenderRead(&value), 0);
}

struct AnswerCase {
  uint8_t command;
  uint8_t reply;
};

class PlotterAnswers : public PlotterPackets, public testing::WithParamInterface<AnswerCase> {};

TEST_P(PlotterAnswers, CommandGetsItsReply) {
  VirtualPlotter p = Make();
  EXPECT_EQ(Exchange(p, GetParam().command, 0x1234)[0], GetParam().reply);
  // The reply is read once; the next read times out on the Clock.
  const uint64_t before = clock.NowMs();
  EXPECT_EQ(Read(p)[0], 0);
  EXPECT_EQ(clock.NowMs(), before + 30);
  EXPECT_EQ(p.Counters().protocolErrors, 0) << p.Counters().lastProtocolError;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlotterAnswers,
    testing::Values(AnswerCase{172, 173}, AnswerCase{1, 2}, AnswerCase{3, 4}, AnswerCase{5, 6},
                    AnswerCase{7, 8}, AnswerCase{9, 10}, AnswerCase{11, 12}, AnswerCase{14, 14},
                    AnswerCase{17, 18}, AnswerCase{19, 20}, AnswerCase{22, 22}, AnswerCase{23, 24},
                    AnswerCase{25, 26}, AnswerCase{27, 28}, AnswerCase{30, 30}, AnswerCase{32, 32},
                    AnswerCase{36, 37}, AnswerCase{69, kReplyIdle}, AnswerCase{184, 185},
                    AnswerCase{198, 199}, AnswerCase{200, 201}, AnswerCase{204, 205},
                    AnswerCase{232, 233}, AnswerCase{238, 239}));

TEST_F(PlotterPackets, BadPacketsAndAnnouncementsAreCounted) {
  VirtualPlotter p = Make();
  auto packet = BuildCommandPacket(36, 0, 0, 0, 0, false);
  packet[8] = 0x00;  // broken tail: no answer
  p.VenderScanOrPrint(0, 9);
  p.WriteData(kCommandPipe, packet.data(), 9, 30);
  EXPECT_EQ(Read(p)[0], 0);
  EXPECT_EQ(p.Counters().protocolErrors, 1);
  // Written without announcing: still taken, but counted.
  packet[8] = 0xA5;
  p.WriteData(kCommandPipe, packet.data(), 9, 30);
  EXPECT_EQ(Read(p)[0], 37);
  EXPECT_EQ(p.Counters().protocolErrors, 2);
  // Announced with the wrong length.
  p.VenderScanOrPrint(0, 10);
  p.WriteData(kCommandPipe, packet.data(), 9, 30);
  EXPECT_EQ(p.Counters().protocolErrors, 3);
  EXPECT_NE(p.Counters().lastProtocolError.find("announced as 10"), std::string::npos);
}

TEST_F(PlotterPackets, JobFlowRequestsFramesInTurn) {
  VirtualPlotter p = Make();
  EXPECT_EQ(Exchange(p, kCmdPoll)[0], kReplyIdle);  // no job yet
  StartJob(p);
  Reply r = Exchange(p, kCmdPoll);
  EXPECT_EQ(r[0], kReplyFrameRequest);
  EXPECT_EQ(r[2] | r[3] << 8, 0);
  EXPECT_EQ(r[4], 0x00);
  // Asked until acknowledged.
  EXPECT_EQ(Exchange(p, kCmdPoll)[0], kReplyFrameRequest);
  EXPECT_EQ(Exchange(p, kCmdAckRequest)[0], 14);
  EXPECT_EQ(Exchange(p, kCmdPoll)[0], kReplyIdle);
  EXPECT_EQ(Exchange(p, kCmdPageStart)[0], 18);
  const std::vector<uint16_t> frame = SomeFrame();
  SendWords(p, frame);
  r = Exchange(p, kCmdChecksumReport);
  ASSERT_EQ(r[0], kReplyChecksum);
  const uint32_t sum = FrameChecksum(frame.data(), static_cast<int32_t>(frame.size()));
  EXPECT_EQ(Le32(r, 2), sum);
  EXPECT_EQ(Le32(r, 6), sum);
  // A repeated request reports the same frame.
  EXPECT_EQ(Le32(Exchange(p, kCmdChecksumReport), 6), sum);
  EXPECT_EQ(Exchange(p, kCmdFrameAccepted)[0], 20);
  EXPECT_EQ(Exchange(p, kCmdFrameAccepted)[0], 20);  // repeated: printed once
  EXPECT_EQ(p.Counters().framesAccepted, 1);
  EXPECT_EQ(p.PaperRows(), 4 * 150);
  // The leader's dot: nozzle 0 of column A at step column 0, pixel 0.
  EXPECT_EQ(p.PaperBits()[0], 0x01);
  r = Exchange(p, kCmdPoll);
  EXPECT_EQ(r[0], kReplyFrameRequest);
  EXPECT_EQ(r[2] | r[3] << 8, 0);
  EXPECT_EQ(r[4], 0xFF);
  Exchange(p, kCmdAckRequest);
  SendWords(p, frame);
  Exchange(p, kCmdChecksumReport);
  Exchange(p, kCmdFrameAccepted);
  r = Exchange(p, kCmdPoll);
  EXPECT_EQ(r[0], kReplyFrameRequest);
  EXPECT_EQ(r[2] | r[3] << 8, 1);
  // The host has no more: it closes the job.
  EXPECT_EQ(Exchange(p, kCmdStatus)[0], 24);
  EXPECT_EQ(Exchange(p, kCmdPoll)[0], kReplyIdle);
  EXPECT_EQ(p.Counters().jobsClosed, 1);
  EXPECT_EQ(p.PaperRows(), 8 * 150);
}

TEST_F(PlotterPackets, EveryJobIsLaidOutAsItsParametersSay) {
  VirtualPlotter p = Make("", true);
  for (int32_t columns : {8, 24}) {
    StartJob(p, columns);  // the first job is never closed: the next is locked in
    EXPECT_EQ(p.PaperWidth(), columns);
  }
  EXPECT_EQ(Exchange(p, kCmdStatus)[0], 24);
  const std::vector<FinishedJob> jobs = p.TakeFinishedJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_FALSE(jobs[0].report.closed);
  EXPECT_TRUE(jobs[1].report.closed);
  EXPECT_EQ(jobs[1].report.number, 2);
  EXPECT_EQ(jobs[1].report.columns, 24);
  EXPECT_EQ(jobs[1].report.resolution, 6653);
  EXPECT_TRUE(p.TakeFinishedJobs().empty());
  // A job that never said where its passes lie prints nothing, and says why.
  VirtualPlotter fresh = Make("", true);
  Exchange(fresh, kCmdJobStart, 0, 1);
  Exchange(fresh, kCmdStatus);
  const std::vector<FinishedJob> unknown = fresh.TakeFinishedJobs();
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_NE(unknown[0].report.note.find("no start and end column"), std::string::npos);
  EXPECT_EQ(fresh.PaperRows(), 0);
}

TEST_F(PlotterPackets, DamagedFrameIsReportedDiscardedAndAskedForAgain) {
  // Damaged in memory, the frame came over the wire intact (its DMA sum is right); damaged
  // on the wire, both sums are wrong.
  const struct {
    const char* faults;
    bool dmaRight;  // the DMA code is the frame's sum
  } cases[] = {{"corrupt=1", true}, {"wire=1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    VirtualPlotter p = Make(c.faults);
    StartJob(p);
    Exchange(p, kCmdPoll);
    Exchange(p, kCmdAckRequest);
    const std::vector<uint16_t> frame = SomeFrame();
    const uint32_t sum = FrameChecksum(frame.data(), static_cast<int32_t>(frame.size()));
    SendWords(p, frame);
    Reply r = Exchange(p, kCmdChecksumReport);
    EXPECT_EQ(Le32(r, 2) == sum, c.dmaRight);
    EXPECT_NE(Le32(r, 6), sum);
    SendWords(p, std::vector<uint16_t>(100, 0));  // the host flushes the failed frame
    EXPECT_EQ(Exchange(p, kCmdDiscardFrame)[0], 28);
    r = Exchange(p, kCmdPoll);
    EXPECT_EQ(r[0], kReplyFrameRequest);
    EXPECT_EQ(r[4], 0x00);  // the same request again
    Exchange(p, kCmdAckRequest);
    SendWords(p, frame);
    r = Exchange(p, kCmdChecksumReport);
    EXPECT_EQ(Le32(r, 2), sum);
    EXPECT_EQ(Le32(r, 6), sum);
    EXPECT_EQ(p.Counters().framesDiscarded, 1);
    EXPECT_EQ(p.PaperRows(), 0);
  }
}

TEST_F(PlotterPackets, CorruptionCountsTransfersNotRequests) {
  const struct {
    const char* faults;
    int32_t corrupted;  // of three transfers
  } cases[] = {{"", 0},
               {"corrupt=2", 2},
               {"corrupt-rate=1", 3},
               {"corrupt=1,corrupt-rate=1", 3},
               {"wire=2", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    VirtualPlotter p = Make(c.faults);
    StartJob(p);
    for (int i = 0; i < 3; ++i) {
      SendWords(p, SomeFrame());
      Exchange(p, kCmdChecksumReport);
      Exchange(p, kCmdChecksumReport);  // a repeated request is no new transfer
      Exchange(p, kCmdDiscardFrame);
    }
    EXPECT_EQ(p.Counters().corruptedFrames, c.corrupted);
    EXPECT_EQ(p.Counters().checksumReports, 3);
  }
}

TEST_F(PlotterPackets, NotReadyKeepsTheReplyForTheNextRead) {
  VirtualPlotter p = Make("notready=1");
  EXPECT_EQ(Exchange(p, 36)[0], 0xFF);
  EXPECT_EQ(Read(p)[0], 0xFF);
  EXPECT_EQ(p.Counters().notReadyReplies, 2);
}

TEST_F(PlotterPackets, SameSeedSameFaults) {
  const auto run = [this](const std::string& faults) {
    VirtualPlotter p = Make(faults);
    std::string codes;
    for (int i = 0; i < 40; ++i) codes += static_cast<char>(Exchange(p, 36)[0]);
    return codes;
  };
  EXPECT_EQ(run("notready=0.5,seed=3"), run("notready=0.5,seed=3"));
  EXPECT_NE(run("notready=0.5,seed=3"), run("notready=0.5,seed=4"));
}

TEST_F(PlotterPackets, PauseRequestThenResumeAfterItsTime) {
  VirtualPlotter p = Make("pause=0");
  StartJob(p);
  Exchange(p, kCmdPoll);
  Exchange(p, kCmdAckRequest);
  SendWords(p, SomeFrame());
  Exchange(p, kCmdChecksumReport);
  Exchange(p, kCmdFrameAccepted);
  EXPECT_EQ(Exchange(p, kCmdPoll)[0], kReplyPauseRequest);
  EXPECT_EQ(Exchange(p, kCmdAckPause)[0], 30);
  EXPECT_EQ(Exchange(p, kCmdPoll)[0], kReplyIdle);
  clock.SleepMs(static_cast<uint32_t>(kResumeAfterMs));
  EXPECT_EQ(Exchange(p, kCmdPoll)[0], kReplyResumeRequest);
  EXPECT_EQ(Exchange(p, kCmdAckResume)[0], 32);
  // The request the pause held back.
  const Reply r = Exchange(p, kCmdPoll);
  EXPECT_EQ(r[0], kReplyFrameRequest);
  EXPECT_EQ(r[4], 0xFF);
}

}  // namespace
}  // namespace jetdesk
