// The print thread's own decisions on the virtual plotter: asking the operator after
// repeated checksum failures, giving up on a vanished plotter without losing the job,
// telling a cancelled job from a completed one, and stopping promptly when the program
// closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "link/PrintThread.h"
#include "sim/TestPrintHost.h"
#include "sim/VirtualPlotter.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// How long closing the program may wait for the thread, ms of real time.
constexpr uint32_t kPrintThreadStopMs = 1000;
// How long a test waits for the thread to get somewhere, ms of real time; reached only
// when something is wrong, so that the test fails instead of hanging.
constexpr int kWaitBoundMs = 30000;

// Yields until `done` holds; false when kWaitBoundMs passed first.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// The plotter with a hook at every raster packet, where a test acts as the user interface
// would while a frame is on its way.
class RasterHook final : public UsbTransport {
 public:
  explicit RasterHook(UsbTransport& plotter) : plotter_(plotter) {}
  int32_t ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) override {
    return plotter_.ReadData(pipe, buffer, length, timeoutMs);
  }
  int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                    int32_t timeoutMs) override {
    if (pipe == kRasterPipe && atRasterPacket) atRasterPacket();
    return plotter_.WriteData(pipe, buffer, length, timeoutMs);
  }
  int32_t VenderScanOrPrint(int32_t ignored, int32_t announcedLength) override {
    return plotter_.VenderScanOrPrint(ignored, announcedLength);
  }
  int32_t VenderRead(uint8_t* value) override { return plotter_.VenderRead(value); }

  std::function<void()> atRasterPacket;  // runs before each raster packet; may be empty

 private:
  UsbTransport& plotter_;
};

struct Job {
  test::TempDir dir;
  VirtualClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  std::unique_ptr<COrvixD4ServerDoc> doc;
  std::unique_ptr<VirtualPlotter> plotter;
  PrintRun run;
  std::unique_ptr<ControllerLink> link;  // the link as a print thread of its own has it
  std::string plotFile;                  // the job's plot file

  explicit Job(const std::string& faults) {
    const auto config = dir.WriteFile("config.ini",
                                      "[CTRPARAM]\nJetPrintHead=1\n[JetPrintHeadOpenStatus]\n"
                                      "JetPrintHeadOpenStatus0=1\nJetPrintHeadOpenStatus1=1\n");
    const auto plot = dir.WriteFile("job.plt", "IN;PU0,0;PD4000,0,4000,1200,0,1200,0,0;");
    doc = std::make_unique<COrvixD4ServerDoc>(DocumentServices{clock, glyphs, prompt}, config);
    plotFile = plot.string();
    EXPECT_TRUE(Prepared());
    VirtualPlotterOptions options;
    options.settings = LoadPlotterSettings(config);
    std::string error;
    EXPECT_TRUE(ParseFaultPlan(faults, options.faults, error)) << error;
    plotter = std::make_unique<VirtualPlotter>(clock, options);
    link = std::make_unique<ControllerLink>(*plotter, clock, run);
  }
  // The job, prepared afresh.
  std::unique_ptr<PreparedJob> Prepared() const {
    return doc->PrepareJob(plotFile, std::nullopt).job;
  }
};

TEST(PrintThread, FiveChecksumFailuresAskTheOperator) {
  // Damage in the plotter's memory spoils only its DRAM sum; damage on the wire its DMA
  // sum as well, and the report then blames the USB line too.
  const struct {
    const char* faults;
    bool lineBlamed;  // the report says the USB line's check failed
  } cases[] = {{"corrupt=5", false}, {"wire=5", true}};
  for (const auto& c : cases) {
    for (bool keepTrying : {true, false}) {
      SCOPED_TRACE(std::string(c.faults) + (keepTrying ? ", YES" : ", NO"));
      Job job(c.faults);
      test::TestPrintHost host(*job.doc, *job.plotter, job.clock);
      host.prompt.answer = keepTrying;
      const test::HostOutcome outcome = host.RunJob(job.Prepared());
      ASSERT_EQ(host.prompt.questions.size(), 1u);
      const std::string& report = host.prompt.questions[0];
      EXPECT_EQ(report.rfind("通信错误，请检查USB线路! 需要继续重试，请选择YES", 0), 0u);
      EXPECT_NE(report.find("PC CODE:"), std::string::npos);
      EXPECT_NE(report.find("主控板内存校验出错!"), std::string::npos);
      EXPECT_EQ(report.find("USB线路校验出错!") != std::string::npos, c.lineBlamed);
      // YES goes on and prints the job; NO ends it without the end of a completed job.
      EXPECT_EQ(outcome.completed, keepTrying) << outcome.failure;
    }
  }
}

TEST(PrintThread, AVanishedPlotterEndsTheJobButKeepsIt) {
  Job job("unplug=60@1");
  test::TestPrintHost host(*job.doc, *job.plotter, job.clock);
  const test::HostOutcome outcome = host.RunJob(job.Prepared());
  EXPECT_FALSE(outcome.completed);
  ASSERT_FALSE(host.prompt.messages.empty());
  EXPECT_EQ(host.prompt.messages.back(), kLinkLostMessage);
  // Given up well before the plotter came back.
  EXPECT_LT(job.clock.NowMs(), 60000u + 5000u);
}

// Records how a job was closed, and does something at the first frame when asked.
struct ClosingEvents final : PrintThreadEvents {
  const PrintThread* thread = nullptr;           // the thread telling
  std::function<void()> atFirstFrame;            // run once, at the first frame built
  int finished = 0;                              // ends told after the end-of-job exchange
  bool reportedComplete = false;                 // what the last of them said
  int abandoned = 0;                             // ends told without it
  bool keypadLocked = false;                     // the keypad's state now
  JobPhase phaseAtRetirement = JobPhase::kIdle;  // the job's phase when its row was retired
  std::optional<JobEndCause> cause;              // what the end was put down to
  bool released = false;                         // the thread has let go of the job
  int32_t percent = -1;                          // the progress told last
  void FramePrepared() override {
    if (atFirstFrame) std::exchange(atFirstFrame, nullptr)();
  }
  void JobEnded(const JobEnd& end) override {
    if (end.abandoned) {
      ++abandoned;
    } else {
      ++finished;
      reportedComplete = end.complete;
    }
    cause = end.cause;
    Retiring();
  }
  void KeypadLocked(bool locked) override { keypadLocked = locked; }
  void ProgressChanged(int32_t told) override { percent = told; }
  void JobReleased() override { released = true; }
  void Retiring() { phaseAtRetirement = thread->Phase(); }
};

// A cancel while a frame is on its way lets that frame finish and be accepted, which
// moves the band cursor past the end; the job is still not complete and its file stays.
TEST(PrintThread, ACancelDuringAFrameTransferIsNotACompleteJob) {
  Job job("");
  ControllerLink& link = *job.link;
  RasterHook usb(*job.plotter);
  ClosingEvents events;
  PrintThread thread(job.doc->Frames(), link, usb, job.clock, job.prompt, events);
  events.thread = &thread;
  std::unique_ptr<PreparedJob> prepared = job.Prepared();
  const JobGeometry g = prepared->geometry;
  constexpr int32_t kCancelAtBand = 4;
  ASSERT_GT(g.bandCount, kCancelAtBand + g.bandsPerFrame);
  bool cancelled = false;
  usb.atRasterPacket = [&] {
    PrintRun& run = link.SharedRun();
    if (cancelled || run.leaderPending || run.bandCursor != kCancelAtBand) return;
    cancelled = true;
    thread.Cancel(EntryId::kNone, JobEndCause::kCancelled);
    EXPECT_FALSE(thread.JobHandedOver());
  };
  ASSERT_TRUE(link.WaitForDevice(kLinkLostAfterMs));
  ASSERT_TRUE(thread.Submit(std::move(prepared)));
  EXPECT_TRUE(thread.JobHandedOver());

  EXPECT_FALSE(thread.RunPrintJob());
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(events.cause, JobEndCause::kCancelled);
  EXPECT_EQ(thread.Phase(), JobPhase::kIdle);
  EXPECT_EQ(events.finished, 1);
  EXPECT_FALSE(events.reportedComplete);
  EXPECT_EQ(events.abandoned, 0);
  const PlotterCounters counters = job.plotter->Counters();
  EXPECT_EQ(counters.framesAccepted, 3);  // the leader, bands 0-3 and the one in flight
  EXPECT_EQ(counters.jobsClosed, 1);
}

// A cancel that lands between the hand-over and the job's start holds: the job closes on
// the controller without a band of its drawing sent.
TEST(PrintThread, ACancelBeforeTheJobStartsIsNotLost) {
  Job job("");
  ClosingEvents events;
  PrintThread thread(job.doc->Frames(), *job.link, *job.plotter, job.clock, job.prompt, events);
  events.thread = &thread;
  ASSERT_TRUE(job.link->WaitForDevice(kLinkLostAfterMs));
  ASSERT_TRUE(thread.Submit(job.Prepared()));
  EXPECT_FALSE(thread.Submit(job.Prepared()));  // one job in hand at a time
  thread.Cancel(EntryId::kNone, JobEndCause::kCancelled);
  EXPECT_FALSE(thread.JobHandedOver());
  EXPECT_EQ(thread.Phase(), JobPhase::kStarting);

  EXPECT_FALSE(thread.RunPrintJob());
  EXPECT_EQ(events.cause, JobEndCause::kCancelled);
  EXPECT_EQ(events.finished, 1);
  EXPECT_FALSE(events.reportedComplete);
  EXPECT_EQ(job.plotter->Counters().framesAccepted, 0);
  EXPECT_EQ(thread.Phase(), JobPhase::kIdle);
  // The next job is taken again, and a cancel with nothing in hand changes nothing.
  thread.Cancel(EntryId::kNone, JobEndCause::kCancelled);
  ASSERT_TRUE(thread.Submit(job.Prepared()));
  EXPECT_TRUE(thread.JobHandedOver());
}

// A job whose raster cannot be held, or that the program's closing interrupts, is still
// closed: keypad free, nothing in hand, no progress or frame left over, and reported as
// not completed, without a message, with what ended it. Its row is retired while the job
// is still in hand, so the queue cannot start anything in between.
TEST(PrintThread, JobsEndingEarlyAreClosedAndReported) {
  enum class Ending { kNoRaster, kQuit };
  for (const Ending ending : {Ending::kNoRaster, Ending::kQuit}) {
    SCOPED_TRACE(static_cast<int>(ending));
    Job job("");
    ControllerLink& link = *job.link;
    ClosingEvents events;
    PrintThread thread(job.doc->Frames(), link, *job.plotter, job.clock, job.prompt, events);
    events.thread = &thread;
    std::unique_ptr<PreparedJob> prepared = job.Prepared();
    // Rows far too wide for any buffer.
    if (ending == Ending::kNoRaster) {
      prepared->geometry.widthSteps = std::numeric_limits<int32_t>::max();
    }
    if (ending == Ending::kQuit) events.atFirstFrame = [&thread] { thread.quit = true; };
    ASSERT_TRUE(link.WaitForDevice(kLinkLostAfterMs));
    ASSERT_TRUE(thread.Submit(std::move(prepared)));
    EXPECT_FALSE(thread.RunPrintJob());
    EXPECT_EQ(events.abandoned, 1);
    EXPECT_EQ(events.finished, 0);
    EXPECT_EQ(events.cause,
              ending == Ending::kNoRaster ? JobEndCause::kNoRaster : JobEndCause::kQuit);
    EXPECT_EQ(events.phaseAtRetirement, JobPhase::kEnding);
    EXPECT_FALSE(events.keypadLocked);
    EXPECT_EQ(thread.Phase(), JobPhase::kIdle);
    EXPECT_TRUE(events.released);
    EXPECT_EQ(events.percent, 0);
    EXPECT_EQ(link.lastCommand, kConsumed);
    EXPECT_FALSE(link.frameDue);
    EXPECT_TRUE(job.prompt.messages.empty());
  }
}

// While idle the thread keeps the controller served: a key pressed on the keypad goes out
// with command 202 at the next poll, once; closing the program stops it at once.
// The output preview copies the frame sent last from its own thread while the print
// thread builds and sends the next ones into the same buffers.
TEST(PrintThread, APreviewCopiesTheSentFrameWhileTheJobPrints) {
  struct EndEvents final : PrintThreadEvents {
    std::atomic<bool> ended{false};  // the job has ended, one way or the other
    void JobEnded(const JobEnd& /*end*/) override { ended = true; }
  };
  Job job("");
  EndEvents events;
  PrintThread thread(job.doc->Frames(), *job.link, *job.plotter, job.clock, job.prompt, events);
  std::unique_ptr<PreparedJob> prepared = job.Prepared();
  std::unique_ptr<JobFrames> measure = job.doc->PrepareFrames(job.plotFile, std::nullopt).frames;
  ASSERT_TRUE(measure);
  const auto firingWords = static_cast<size_t>(measure->Geometry().firingWords);
  std::atomic<bool> stopReading{false};
  size_t framesSeen = 0;
  std::thread preview([&] {
    while (!stopReading) {
      const SentFrame frame = thread.sentFrame.Copy();
      if (frame.words.empty()) continue;
      EXPECT_EQ(frame.words.size(), firingWords);
      EXPECT_EQ(frame.shape.frameWords, static_cast<int32_t>(firingWords));
      ++framesSeen;
    }
  });
  thread.Submit(std::move(prepared));
  thread.Start();
  const bool ended = WaitUntil([&events] { return events.ended.load(); });
  EXPECT_TRUE(thread.StopWithin(kPrintThreadStopMs));
  stopReading = true;
  preview.join();
  ASSERT_TRUE(ended);
  EXPECT_GE(thread.sentFrame.Frames(), static_cast<uint64_t>(thread.framesSent));
  EXPECT_GT(framesSeen, 0u);
}

TEST(PrintThread, IdleThreadSendsAPendingKeyOnceAndStopsPromptly) {
  Job job("");
  PrintThreadEvents events;
  PrintThread thread(job.doc->Frames(), *job.link, *job.plotter, job.clock, job.prompt, events);
  thread.Key(7);
  thread.Start();
  ASSERT_TRUE(WaitUntil([&job] { return job.clock.NowMs() >= 10000; }));
  EXPECT_TRUE(thread.StopWithin(kPrintThreadStopMs));
  EXPECT_TRUE(job.link->connected);
  const std::vector<uint8_t> commands = job.plotter->Counters().commands;
  EXPECT_EQ(std::count(commands.begin(), commands.end(), uint8_t{202}), 1);
  EXPECT_FALSE(thread.keyPending);
}

// Back in the idle loop after a job, the thread asks for the controller's status again,
// although the last answer it read (the end of the job) was the status answer already.
TEST(PrintThread, TheIdleLoopAsksForStatusAfterAJob) {
  Job job("");
  PrintThreadEvents events;
  PrintThread thread(job.doc->Frames(), *job.link, *job.plotter, job.clock, job.prompt, events);
  thread.Submit(job.Prepared());
  thread.Start();
  // Where the job's closing status exchange is, and whether the idle loop polled since.
  const auto closingAt = [](const std::vector<uint8_t>& sent) {
    const auto start = std::find(sent.begin(), sent.end(), uint8_t{kCmdLockedStart});
    return std::find(start, sent.end(), uint8_t{kCmdStatus});
  };
  std::vector<uint8_t> commands;
  ASSERT_TRUE(WaitUntil([&] {
    commands = job.plotter->Counters().commands;
    const auto closing = closingAt(commands);
    return closing != commands.cend() &&
           std::find(closing, commands.cend(), uint8_t{kCmdPoll}) != commands.cend();
  }));
  EXPECT_TRUE(thread.StopWithin(kPrintThreadStopMs));
  EXPECT_EQ(job.plotter->Counters().jobsClosed, 1);
  const auto closing = closingAt(commands);
  ASSERT_NE(closing + 1, commands.cend());
  EXPECT_EQ(*(closing + 1), kCmdStatus);
}

}  // namespace
// Stopping the thread ends the link's waits too: an exchange the controller never
// answers gives up at once instead of waiting for the link to count as lost.
TEST(PrintThread, StoppingEndsTheLinksWaitsAtOnce) {
  Job job("");
  PrintThreadEvents events;
  PrintThread thread(job.doc->Frames(), *job.link, *job.plotter, job.clock, job.prompt, events);
  ASSERT_TRUE(job.link->WaitForDevice(kLinkLostAfterMs));
  EXPECT_TRUE(thread.Stop());
  const uint64_t stoppedAt = job.clock.NowMs();
  constexpr uint8_t kNeverAnswered = 0xEE;
  EXPECT_FALSE(job.link->ExchangeUntil(kCmdStatus, 0, 0, kNeverAnswered, false, 10));
  EXPECT_LT(job.clock.NowMs() - stoppedAt, 1000u);
}

}  // namespace jetdesk
