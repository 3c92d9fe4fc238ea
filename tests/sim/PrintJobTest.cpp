// A drawing printed on the virtual plotter through the real link and frame packets must
// come out on its paper exactly as the rasteriser drew it, pass for pass, whatever
// cartridges, slots, offsets and compression are configured and whatever faults the
// controller plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "sim/TestPrintHost.h"
#include "sim/VirtualPlotter.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// A frame, a diagonal and a short stroke across: ink in many rows and columns of several
// bands, in forward and reverse passes alike.
constexpr const char* kDrawing =
    "IN;PU0,0;PD4000,0,4000,1200,0,1200,0,0;PU0,0;PD4000,1200;PU2000,100;PD2100,900;PU;";

// A prepared job and the rows the rasteriser drew for it: the leader's passes, then
// every frame's, in printing order.
struct RenderedJob {
  test::TempDir dir;
  VirtualClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  std::unique_ptr<COrvixD4ServerDoc> doc;
  std::vector<uint8_t> rendered;  // rows of bytesPerRow bytes
  int32_t jobFrames = 0;          // frames after the leader
  std::filesystem::path config;   // its config.ini, the plotter's settings too
  std::string plot;               // its plot file
  float startCm = 0;              // where it starts, centimetres
  JobGeometry geometry;           // its geometry

  // Returned as int64_t so FirstDifference can divide and take the remainder of byte offsets by it
  // without mixing types.
  int64_t RowBytes() const { return geometry.bytesPerRow; }
  // The job prepared afresh, to print.
  std::unique_ptr<PreparedJob> Fresh() const { return doc->PrepareJob(plot, startCm).job; }
};

// A drawing three quarters of a metre across, wider than the shortest carriage travel:
// its passes have more columns than those of kDrawing.
constexpr const char* kWideDrawing = "IN;PU0,0;PD1000,0,1000,30000,0,30000,0,0;PU;";

// Writes config.ini and job.plt into the job's directory, opens the document on them, then
// rasterises every frame once through PrepareFrames to record the expected picture. Returns null
// when the frames cannot be prepared or built. The job that is actually printed comes later from
// Fresh, a separate PrepareJob on the same files.
std::unique_ptr<RenderedJob> Prepare(const std::string& ini, float startCm = 0,
                                     const char* drawing = kDrawing) {
  auto job = std::make_unique<RenderedJob>();
  const auto config = job->dir.WriteFile("config.ini", ini);
  job->config = config;
  const auto plot = job->dir.WriteFile("job.plt", drawing);
  job->doc = std::make_unique<COrvixD4ServerDoc>(
      DocumentServices{job->clock, job->glyphs, job->prompt}, config);
  job->plot = plot.string();
  job->startCm = startCm;
  // frames is local: the recording hook must be set before BuildEveryFrame, and only the rows
  // copied into job->rendered outlive this function.
  const std::unique_ptr<JobFrames> frames = job->doc->PrepareFrames(job->plot, startCm).frames;
  if (!frames) return nullptr;
  job->geometry = frames->Geometry();
  // Binds to the RenderedJob object itself, not the unique_ptr, so the reference still points at
  // it after job is moved out on return.
  frames->onPassRasterised = [&job = *job](int32_t, const RasterEngine& engine) {
    job.rendered.insert(job.rendered.end(), engine.rows.begin(), engine.rows.end());
  };
  // Number 0 is the leader, so jobFrames counts only the frames after it. For example, a leader
  // plus frames 1 to 3 gives jobFrames 3.
  const bool built = frames->BuildEveryFrame(true, [&job = *job](int32_t number) {
    if (number > 0) ++job.jobFrames;
    return true;
  });
  if (!built) return nullptr;
  return job;
}

// The plotter is set up with the job's config.ini; the job it learns from the wire.
VirtualPlotterOptions OptionsFor(const RenderedJob& job, const std::string& faults = "") {
  // A fault text that fails to parse fails the test through EXPECT_TRUE, but the options are
  // returned anyway and the test carries on.
  VirtualPlotterOptions options;
  options.settings = LoadPlotterSettings(job.config);
  std::string error;
  EXPECT_TRUE(ParseFaultPlan(faults, options.faults, error)) << error;
  return options;
}

// Where two pictures first differ, for the failure message.
std::string FirstDifference(const std::vector<uint8_t>& paper, const std::vector<uint8_t>& want,
                            int64_t rowBytes) {
  // The three-iterator std::mismatch below reads want as far as paper's length, so it is reached
  // only when both sizes are equal. With rowBytes 500, a first difference at offset 1234 reports
  // row 2, byte 234.
  if (paper.size() != want.size()) {
    return "paper has " + std::to_string(paper.size() / rowBytes) + " rows, the render " +
           std::to_string(want.size() / rowBytes);
  }
  const auto diff = std::mismatch(paper.begin(), paper.end(), want.begin());
  // An empty string means the pictures match, and it is what every test compares against.
  if (diff.first == paper.end()) return "";
  const int64_t at = diff.first - paper.begin();
  return "first difference at row " + std::to_string(at / rowBytes) + ", byte " +
         std::to_string(at % rowBytes);
}

// Used to reject a blank render, against which an empty paper would compare as equal.
bool HasInk(const std::vector<uint8_t>& bits) {
  return std::any_of(bits.begin(), bits.end(), [](uint8_t b) { return b != 0; });
}

struct HeadCase {
  const char* name;   // what the configuration shows
  std::string ini;    // config.ini
  float startCm = 0;  // start position along the paper, centimetres
};

// GoogleTest calls this to print the parameter in failure messages, here only the case's name.
void PrintTo(const HeadCase& c, std::ostream* os) {
  *os << c.name;
}

class PrintOnVirtualPlotter : public testing::TestWithParam<HeadCase> {};

TEST_P(PrintOnVirtualPlotter, PaperEqualsTheRender) {
  // The render must have ink, or the paper comparison at the end would prove nothing.
  auto job = Prepare(GetParam().ini, GetParam().startCm);
  ASSERT_TRUE(job);
  ASSERT_TRUE(HasInk(job->rendered));
  VirtualPlotter plotter(job->clock, OptionsFor(*job));
  test::TestPrintHost host(*job->doc, plotter, job->clock);

  // The printed job is prepared afresh, apart from the frames that filled job->rendered.
  const test::HostOutcome outcome = host.RunJob(job->Fresh());

  ASSERT_TRUE(outcome.completed) << outcome.failure;
  EXPECT_TRUE(outcome.everyBandPrinted);
  EXPECT_FALSE(outcome.controllerEnded);
  const PlotterCounters counters = plotter.Counters();
  // One more than jobFrames, for the leader.
  EXPECT_EQ(counters.framesAccepted, job->jobFrames + 1);
  // While a frame is prepared the controller is polled after each pass is rasterised and
  // after it is mapped, and once before compression: for every frame, the leader's too.
  const int32_t passes = job->geometry.bandsPerFrame;
  // With bandsPerFrame 4, each frame sent is polled 2 * 4 + 1 = 9 times, so 5 frames sent give 45
  // polls.
  EXPECT_EQ(counters.preparationPolls, outcome.framesSent * (2 * passes + 1));
  EXPECT_EQ(counters.protocolErrors, 0) << counters.lastProtocolError;
  EXPECT_EQ(counters.jobsClosed, 1);
  EXPECT_EQ(FirstDifference(plotter.PaperBits(), job->rendered, job->RowBytes()), "");
}

const std::string kCompressed = "[PRINT]\nDATACOMPRESS=1\nENUSERNAME=1\n";
// Entries 0 to 7, the same range of indices that Heads opens for slots 0 to 3.
const std::string kOffsets =
    "[JetPrintHeadValueX]\nJetPrintHeadValueX0=0\nJetPrintHeadValueX1=29\n"
    "JetPrintHeadValueX2=1096\nJetPrintHeadValueX3=1125\nJetPrintHeadValueX4=2190\n"
    "JetPrintHeadValueX5=2219\nJetPrintHeadValueX6=3288\nJetPrintHeadValueX7=3317\n";
// Reverse-pass corrections, pulling each slot a few steps either way.
const std::string kReverseShifts =
    "[JetPrintHeadValueY]\nJetPrintHeadValueY0=6\nJetPrintHeadValueY2=-4\n"
    "JetPrintHeadValueY4=3\nJetPrintHeadValueY6=-7\n";

// Sets the cartridge count, then opens two entries per fitted slot s, 2s and 2s + 1. For example,
// Heads(2, {1, 2}) opens entries 2, 3, 4 and 5.
std::string Heads(int count, std::initializer_list<int> fittedSlots) {
  std::string ini =
      "[CTRPARAM]\nJetPrintHead=" + std::to_string(count) + "\n[JetPrintHeadOpenStatus]\n";
  for (int slot : fittedSlots) {
    ini += "JetPrintHeadOpenStatus" + std::to_string(2 * slot) + "=1\n";
    ini += "JetPrintHeadOpenStatus" + std::to_string(2 * slot + 1) + "=1\n";
  }
  return ini;
}

// The name generator turns each case's name into the test's name, so names must be unique and
// valid GoogleTest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Heads, PrintOnVirtualPlotter,
    testing::Values(
        HeadCase{"OneInSlot0Plain", Heads(1, {0})},
        HeadCase{"OneInSlot1Compressed", Heads(1, {1}) + kCompressed + kOffsets},
        HeadCase{"TwoInSlots12Compressed",
                 Heads(2, {1, 2}) + kCompressed + kOffsets + kReverseShifts},
        HeadCase{"TwoInSlots23Plain", Heads(2, {2, 3}) + kOffsets + kReverseShifts},
        HeadCase{"TwoInSlots01FromAStartPosition", Heads(2, {0, 1}) + kCompressed + kOffsets, 4.5f},
        HeadCase{"ThreeCompressed", Heads(3, {0, 1, 2}) + kCompressed + kOffsets + kReverseShifts},
        HeadCase{"FourPlain", Heads(4, {0, 1, 2, 3}) + kOffsets + kReverseShifts}),
    [](const testing::TestParamInfo<HeadCase>& param) { return param.param.name; });

// The plotter is configured from the first job's config.ini only, so the second job's width, start
// and compression must reach it through the link.
TEST(PrintOnVirtualPlotter, OnePlotterLearnsEveryJobFromTheWire) {
  // One head; jobs of other widths, start positions and compression, one after the other.
  const std::string head = Heads(2, {1, 2}) + kOffsets + kReverseShifts;
  std::unique_ptr<RenderedJob> jobs[] = {Prepare(head + kCompressed),
                                         Prepare(head, 1.0f, kWideDrawing)};
  ASSERT_TRUE(jobs[0] && jobs[1]);
  // Ensures the two widths really differ, or the columns check below would not show that the width
  // was learned.
  ASSERT_NE(jobs[0]->geometry.columns, jobs[1]->geometry.columns);
  VirtualPlotterOptions options = OptionsFor(*jobs[0]);
  // Keeps each finished job's report and paper, so that both jobs can be checked after the second
  // one has printed.
  options.keepFinishedJobs = true;
  VirtualPlotter plotter(jobs[0]->clock, options);
  for (const auto& job : jobs) {
    ASSERT_TRUE(test::TestPrintHost(*job->doc, plotter, job->clock).RunJob(job->Fresh()).completed);
  }
  const std::vector<FinishedJob> finished = plotter.TakeFinishedJobs();
  ASSERT_EQ(finished.size(), 2u);
  for (size_t i = 0; i < finished.size(); ++i) {
    SCOPED_TRACE("job " + std::to_string(i + 1));
    const JobReport& report = finished[i].report;
    // Jobs are numbered from 1 in the order they were printed.
    EXPECT_EQ(report.number, static_cast<int32_t>(i + 1));
    EXPECT_TRUE(report.closed);
    EXPECT_EQ(report.frames, jobs[i]->jobFrames + 1);
    EXPECT_EQ(report.columns, jobs[i]->geometry.columns);
    EXPECT_EQ(report.note, "");
    EXPECT_EQ(FirstDifference(finished[i].paper->Bits(), jobs[i]->rendered, jobs[i]->RowBytes()),
              "");
  }
  EXPECT_EQ(plotter.Counters().protocolErrors, 0) << plotter.Counters().lastProtocolError;
}

// --- Faults -----------------------------------------------------------------------

const std::string kFaultHeads = Heads(2, {0, 1}) + kCompressed + kOffsets + kReverseShifts;

struct FaultCase {
  const char* name;    // test name
  const char* faults;  // fault text for the plotter
  // Checks on the outcome beyond the paper; `job` has the rendered picture.
  std::function<void(const test::HostOutcome&, const PlotterCounters&, const RenderedJob&)> check;
};

// Prints the fault text, not the name, in failure messages.
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.faults;
}

class FaultsOnVirtualPlotter : public testing::TestWithParam<FaultCase> {};

// Every case prints the same two-slot, compressed configuration with shifted reverse passes; only
// the fault plan differs.
TEST_P(FaultsOnVirtualPlotter, JobStillPrintsTheDrawing) {
  auto job = Prepare(kFaultHeads);
  ASSERT_TRUE(job);
  VirtualPlotter plotter(job->clock, OptionsFor(*job, GetParam().faults));
  test::TestPrintHost host(*job->doc, plotter, job->clock);

  const test::HostOutcome outcome = host.RunJob(job->Fresh());

  ASSERT_TRUE(outcome.completed) << outcome.failure;
  const PlotterCounters counters = plotter.Counters();
  EXPECT_EQ(counters.protocolErrors, 0) << counters.lastProtocolError;
  // A job the controller ends early leaves only its first frames on the paper. Those are checked
  // by EarlyEndLeavesTheFirstFramesOnThePaper instead.
  if (!outcome.controllerEnded) {
    EXPECT_EQ(FirstDifference(plotter.PaperBits(), job->rendered, job->RowBytes()), "");
  }
  GetParam().check(outcome, counters, *job);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultsOnVirtualPlotter,
    testing::Values(
        FaultCase{"CorruptedFramesAreSentAgain", "corrupt=2",
                  [](const test::HostOutcome& o, const PlotterCounters& c, const RenderedJob& j) {
                    EXPECT_EQ(c.corruptedFrames, 2);
                    EXPECT_EQ(c.framesDiscarded, 2);
                    // Each of the two discarded frames is sent once more: the job's frames, plus
                    // the leader, plus 2.
                    EXPECT_EQ(o.framesSent, j.jobFrames + 1 + 2);
                  }},
        FaultCase{"FramesDamagedOnTheWireAreSentAgain", "wire=2",
                  [](const test::HostOutcome& o, const PlotterCounters& c, const RenderedJob& j) {
                    EXPECT_EQ(c.wireDamagedFrames, 2);
                    EXPECT_EQ(c.framesDiscarded, 2);
                    // Counted the same way as corruption: the job's frames, the leader and one
                    // resend for each damaged frame.
                    EXPECT_EQ(o.framesSent, j.jobFrames + 1 + 2);
                  }},
        FaultCase{"NotReadyRepliesAreReadAgain", "notready=0.4,seed=11",
                  [](const test::HostOutcome&, const PlotterCounters& c, const RenderedJob& j) {
                    EXPECT_GT(c.notReadyReplies, 0);
                    // Repeated reads change nothing on the paper side: each frame is still
                    // accepted exactly once.
                    EXPECT_EQ(c.framesAccepted, j.jobFrames + 1);
                  }},
        FaultCase{"UnplugAfterAFrameIsWaitedOut", "unplug=2.5@1",
                  [](const test::HostOutcome&, const PlotterCounters& c, const RenderedJob& j) {
                    // The plotter went away once, yet every frame, the leader's included, was
                    // still accepted.
                    EXPECT_EQ(c.unplugs, 1);
                    EXPECT_EQ(c.framesAccepted, j.jobFrames + 1);
                  }},
        FaultCase{"PauseAndResume", "pause=1",
                  [](const test::HostOutcome&, const PlotterCounters& c, const RenderedJob&) {
                    EXPECT_EQ(c.pauses, 1);
                    EXPECT_EQ(c.resumes, 1);
                  }},
        FaultCase{"ControllerEndsTheJobEarly", "end=1",
                  [](const test::HostOutcome& o, const PlotterCounters& c, const RenderedJob&) {
                    // completed is still asserted by the suite, so an early end counts as an
                    // orderly finish of the run.
                    EXPECT_TRUE(o.controllerEnded);
                    EXPECT_FALSE(o.everyBandPrinted);
                    EXPECT_EQ(c.endsRaised, 1);
                    EXPECT_EQ(c.framesAccepted, 2);  // the leader and frame 1
                  }}),
    [](const testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

TEST(FaultsOnVirtualPlotter, EarlyEndLeavesTheFirstFramesOnThePaper) {
  auto job = Prepare(kFaultHeads);
  ASSERT_TRUE(job);
  VirtualPlotter plotter(job->clock, OptionsFor(*job, "end=1"));
  test::TestPrintHost host(*job->doc, plotter, job->clock);
  // Sizes the expected paper from the document's own configuration rather than from the render.
  ASSERT_TRUE(host.RunJob(job->Fresh()).completed);
  const std::vector<uint8_t> paper = plotter.PaperBits();
  const PrintConfig& config = job->doc->config;
  // Two frames of four passes each.
  const auto twoFrames = static_cast<size_t>(2 * job->geometry.bandsPerFrame * config.JetPrintHead *
                                             config.nozzlesPerCartridge * job->RowBytes());
  // For example, 4 passes, 2 cartridges, 100 nozzles and 500 bytes per row give 2 * 4 * 2 * 100 *
  // 500 = 800000 bytes.
  ASSERT_EQ(paper.size(), twoFrames);
  // The render is in printing order, so its first twoFrames bytes are the rows of the leader and
  // frame 1.
  const std::vector<uint8_t> start(job->rendered.begin(),
                                   job->rendered.begin() + static_cast<ptrdiff_t>(twoFrames));
  EXPECT_EQ(FirstDifference(paper, start, job->RowBytes()), "");
}

// Two identical jobs, each on its own virtual clock. The one unplugged for 3 must end at least
// 3000 ms of virtual time after the other.
TEST(FaultsOnVirtualPlotter, UnplugTakesItsTimeOnTheClock) {
  auto plain = Prepare(kFaultHeads);
  auto unplugged = Prepare(kFaultHeads);
  ASSERT_TRUE(plain && unplugged);
  VirtualPlotter a(plain->clock, OptionsFor(*plain));
  VirtualPlotter b(unplugged->clock, OptionsFor(*unplugged, "unplug=3@0"));
  ASSERT_TRUE(test::TestPrintHost(*plain->doc, a, plain->clock).RunJob(plain->Fresh()).completed);
  ASSERT_TRUE(test::TestPrintHost(*unplugged->doc, b, unplugged->clock)
                  .RunJob(unplugged->Fresh())
                  .completed);
  // EXPECT_GE rather than EXPECT_EQ, since waiting out the unplug may take the host longer than
  // the outage itself.
  EXPECT_GE(unplugged->clock.NowMs(), plain->clock.NowMs() + 3000);
}

// The extra sleep must equal 40 ms per raster packet exactly. For example, 25 packets give 1000 ms
// more of SleptMs than the plain run.
TEST(FaultsOnVirtualPlotter, SlowPipeCostsItsTimePerRasterPacket) {
  auto plain = Prepare(kFaultHeads);
  auto slow = Prepare(kFaultHeads);
  ASSERT_TRUE(plain && slow);
  VirtualPlotter a(plain->clock, OptionsFor(*plain));
  VirtualPlotter b(slow->clock, OptionsFor(*slow, "slow=40"));
  ASSERT_TRUE(test::TestPrintHost(*plain->doc, a, plain->clock).RunJob(plain->Fresh()).completed);
  ASSERT_TRUE(test::TestPrintHost(*slow->doc, b, slow->clock).RunJob(slow->Fresh()).completed);
  const PlotterCounters counters = b.Counters();
  // With no raster packets, the equality below would hold for any slowdown, so at least one is
  // required.
  ASSERT_GT(counters.rasterPackets, 0);
  EXPECT_EQ(slow->clock.SleptMs() - plain->clock.SleptMs(),
            uint64_t{40} * static_cast<uint64_t>(counters.rasterPackets));
}

TEST(PrintOnVirtualPlotter, PaperIsWrittenAsPng) {
  auto job = Prepare(Heads(1, {0}));
  ASSERT_TRUE(job);
  VirtualPlotter plotter(job->clock, OptionsFor(*job));
  std::string error;
  // Before anything is printed there is no paper to write, and WritePaperPng is expected to fail.
  EXPECT_FALSE(plotter.WritePaperPng((job->dir.path() / "blank.png").string(), error));
  ASSERT_TRUE(test::TestPrintHost(*job->doc, plotter, job->clock).RunJob(job->Fresh()).completed);
  const auto path = job->dir.path() / "paper.png";
  ASSERT_TRUE(plotter.WritePaperPng(path.string(), error)) << error;
  const std::string png = test::ReadFileText(path);
  // A PNG file starts with an 8-byte signature, so anything this short cannot be one.
  ASSERT_GT(png.size(), 8u);
  // Bytes 1 to 3 of the PNG signature spell PNG; byte 0 is not a text character.
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace jetdesk
