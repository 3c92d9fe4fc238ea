// The print thread's own decisions on the virtual plotter: asking the operator after
// repeated checksum failures, giving up on a vanished plotter without losing the job,
// and stopping promptly when the program closes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <string>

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

struct Job {
  test::TempDir dir;
  VirtualClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  std::unique_ptr<COrvixD4ServerDoc> doc;
  std::unique_ptr<VirtualPlotter> plotter;
  StatusTexts texts;
  std::atomic<bool> quit{false};
  std::unique_ptr<ControllerLink> link;  // the link as a print thread of its own has it

  explicit Job(const std::string& faults) {
    const auto config = dir.WriteFile("config.ini",
                                      "[CTRPARAM]\nJetPrintHead=1\n[JetPrintHeadOpenStatus]\n"
                                      "JetPrintHeadOpenStatus0=1\nJetPrintHeadOpenStatus1=1\n");
    const auto plot = dir.WriteFile("job.plt", "IN;PU0,0;PD4000,0,4000,1200,0,1200,0,0;");
    doc = std::make_unique<COrvixD4ServerDoc>(DocumentServices{clock, glyphs, prompt}, config);
    doc->slots[kJobDrawing].path = plot.string();
    EXPECT_TRUE(doc->PrepareDrawing(kJobDrawing) && doc->PrepareRaster());
    VirtualPlotterOptions options = OptionsForJob(doc->config, doc->slots[kJobDrawing].geometry);
    std::string error;
    EXPECT_TRUE(ParseFaultPlan(faults, options.faults, error)) << error;
    plotter = std::make_unique<VirtualPlotter>(clock, options);
    link = std::make_unique<ControllerLink>(*plotter, clock, texts, quit);
  }
};

TEST(PrintThread, FiveChecksumFailuresAskTheOperator) {
  for (bool keepTrying : {true, false}) {
    Job job("corrupt=5");
    test::TestPrintHost host(*job.doc, *job.plotter, job.clock);
    host.prompt.answer = keepTrying;
    const test::HostOutcome outcome = host.RunJob();
    ASSERT_EQ(host.prompt.questions.size(), 1u);
    const std::string& report = host.prompt.questions[0];
    EXPECT_EQ(report.rfind("通信错误，请检查USB线路! 需要继续重试，请选择YES", 0), 0u);
    EXPECT_NE(report.find("PC CODE:"), std::string::npos);
    EXPECT_NE(report.find("主控板内存校验出错!"), std::string::npos);
    // YES goes on and prints the job; NO ends it without the end of a completed job.
    EXPECT_EQ(outcome.completed, keepTrying) << outcome.failure;
  }
}

TEST(PrintThread, AVanishedPlotterEndsTheJobButKeepsIt) {
  Job job("unplug=60@1");
  test::TestPrintHost host(*job.doc, *job.plotter, job.clock);
  const test::HostOutcome outcome = host.RunJob();
  EXPECT_FALSE(outcome.completed);
  ASSERT_FALSE(host.prompt.messages.empty());
  EXPECT_EQ(host.prompt.messages.back(), kLinkLostMessage);
  EXPECT_FALSE(host.link.jobReady);
  EXPECT_FALSE(host.link.busy);
  // Given up well before the plotter came back.
  EXPECT_LT(job.clock.NowMs(), 60000u + 5000u);
}

// Records how a job was closed, and does something at the first frame when asked.
struct ClosingEvents final : PrintThreadEvents {
  std::function<void()> atFirstFrame;  // run once, at the first frame built
  int finished = 0;                    // FinishPrintingEntry calls
  int abandoned = 0;                   // JobAbandoned calls
  bool keypadLocked = false;           // the keypad's state now
  void FramePrepared() override {
    if (atFirstFrame) std::exchange(atFirstFrame, nullptr)();
  }
  void FinishPrintingEntry(bool) override { ++finished; }
  void JobAbandoned() override { ++abandoned; }
  void KeypadLocked(bool locked) override { keypadLocked = locked; }
};

// A job whose leader cannot be drawn, whose busy flag is cleared with bands left, or
// that the program's closing interrupts, is still closed: keypad free, nothing ready or
// busy, and reported as not completed, without a message.
TEST(PrintThread, JobsEndingEarlyAreClosedAndReported) {
  enum class Ending { kLeaderFails, kBusyCleared, kQuit };
  for (const Ending ending : {Ending::kLeaderFails, Ending::kBusyCleared, Ending::kQuit}) {
    SCOPED_TRACE(static_cast<int>(ending));
    Job job("");
    ControllerLink& link = *job.link;
    ClosingEvents events;
    PrintThread thread(*job.doc, link, *job.plotter, job.clock, job.texts, job.prompt, events);
    if (ending == Ending::kLeaderFails) job.doc->ReleaseRaster();
    if (ending == Ending::kBusyCleared) events.atFirstFrame = [&link] { link.busy = false; };
    if (ending == Ending::kQuit) events.atFirstFrame = [&thread] { thread.quit = true; };
    ASSERT_TRUE(link.WaitForDevice(kLinkLostAfterMs));
    link.HandOverJob();
    EXPECT_FALSE(thread.RunPrintJob());
    EXPECT_EQ(events.abandoned, 1);
    EXPECT_EQ(events.finished, 0);
    EXPECT_FALSE(events.keypadLocked);
    EXPECT_FALSE(link.busy);
    EXPECT_FALSE(link.jobReady);
    EXPECT_FALSE(thread.jobInProgress);
    EXPECT_EQ(job.texts.Current(StatusSlot::kJobState), "结束");
    EXPECT_TRUE(job.prompt.messages.empty());
  }
}

// While idle the thread keeps the controller served: a key pressed on the keypad goes out
// with command 202 at the next poll, once; closing the program stops it at once.
TEST(PrintThread, IdleThreadSendsAPendingKeyOnceAndStopsPromptly) {
  Job job("");
  PrintThreadEvents events;
  PrintThread thread(*job.doc, *job.link, *job.plotter, job.clock, job.texts, job.prompt, events);
  thread.keyCode = 7;
  thread.keyPending = true;
  thread.Start();
  while (job.clock.NowMs() < 10000) std::this_thread::yield();
  EXPECT_TRUE(thread.StopWithin(kPrintThreadStopMs));
  EXPECT_TRUE(job.link->connected);
  const std::vector<uint8_t> commands = job.plotter->Counters().commands;
  EXPECT_EQ(std::count(commands.begin(), commands.end(), uint8_t{202}), 1);
  EXPECT_FALSE(thread.keyPending);
}

}  // namespace
}  // namespace jetdesk
