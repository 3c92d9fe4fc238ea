/*
 * Prints prepared jobs through the real print thread and checks the outcome against what the
 * renderer draws. RenderedDigest hooks the frames' per-pass callback to fold each rasterised
 * pass's rows into a RowDigest while every frame is built. ExpectPrintsItsRender prints the same
 * file on a virtual plotter built from the document's configuration and compares the plotter's
 * paper digest with that value. TestPrintHost is the thread's event sink: JobEnded records how the
 * job ended, and RunJob turns those flags into a HostOutcome.
 */
#include "sim/TestPrintHost.h"

#include <gtest/gtest.h>

#include <utility>

#include "sim/RowDigest.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk::test {

uint64_t RenderedDigest(JobFrames& frames) {
  RowDigest rows;
  // The callback captures `rows` by reference, so it is cleared below before `rows` goes out of
  // scope; otherwise `frames` would keep a dangling reference.
  frames.onPassRasterised = [&rows](int32_t, const RasterEngine& engine) {
    rows.Update(engine.rows.data(), engine.rows.size());
  };
  EXPECT_TRUE(frames.BuildEveryFrame(true, [](int32_t) { return true; }));
  frames.onPassRasterised = nullptr;
  return rows.Value();
}

void ExpectPrintsItsRender(COrvixD4ServerDoc& doc, Clock& clock, const std::string& path,
                           uint64_t rendered) {
  VirtualPlotterOptions options;
  options.settings = doc.config;  // the plotter is set up as the program is
  options.keepPaper = false;
  VirtualPlotter plotter(clock, options);
  TestPrintHost host(doc, plotter, clock);
  const HostOutcome outcome = host.RunJob(doc.PrepareJob(path, std::nullopt).job);
  EXPECT_TRUE(outcome.completed) << outcome.failure;
  EXPECT_EQ(plotter.Counters().protocolErrors, 0) << plotter.Counters().lastProtocolError;
  EXPECT_EQ(plotter.PaperDigest(), rendered);
}

// `link` is built from `run`, which is declared before it and so is constructed first; that
// declaration order must be kept.
TestPrintHost::TestPrintHost(COrvixD4ServerDoc& doc, UsbTransport& usb, Clock& clock)
    : link(usb, clock, run), doc_(doc), usb_(usb), clock_(clock) {}

void TestPrintHost::JobEnded(const JobEnd& end) {
  finished_ = !end.abandoned;
  allPrinted_ = end.complete;
  abandoned_ = end.abandoned;
}

HostOutcome TestPrintHost::RunJob(std::unique_ptr<PreparedJob> job) {
  HostOutcome outcome;
  // The device must answer within kLinkLostAfterMs before anything else, so a missing plotter is
  // reported even for a null job.
  if (!link.WaitForDevice(kLinkLostAfterMs)) {
    outcome.failure = "no plotter";
    return outcome;
  }
  if (!job) {
    outcome.failure = "the job could not be prepared";
    return outcome;
  }
  PrintThread thread(doc_.Frames(), link, usb_, clock_, prompt, *this);
  thread.Submit(std::move(job));
  const bool ran = thread.RunPrintJob();
  // The thread's own result and what it told the queue must agree.
  EXPECT_EQ(ran, finished_ && allPrinted_);
  // Example: an end with abandoned false and complete false gives completed true, controllerEnded
  // true and everyBandPrinted false.
  outcome.completed = finished_ && !abandoned_;
  outcome.everyBandPrinted = ran;
  outcome.controllerEnded = finished_ && !allPrinted_;
  outcome.framesSent = thread.framesSent;
  if (!outcome.completed) {
    // The reason is the last message the thread showed, or a generic text when it showed none.
    outcome.failure = prompt.messages.empty() ? "the job did not complete" : prompt.messages.back();
  }
  return outcome;
}

}  // namespace jetdesk::test
