#pragma once
// Prints one prepared job on a transport through the real print thread (run on the
// calling thread, on the document's clock) and reports how it went.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "document/COrvixD4ServerDoc.h"
#include "link/ControllerLink.h"
#include "link/PrintThread.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk::test {

// The digest of the rows `render --leader` draws for the job of `frames` (the leader's
// passes, then every frame's), as the virtual plotter's paper digest gives them.
uint64_t RenderedDigest(JobFrames& frames);

// A document over the sample configuration, with a fixed leader time so that a render and
// a print of the same file give the same paper.
struct SampleDocument {
  VirtualClock clock;
  FakeGlyphSource glyphs;
  RecordingPrompt prompt;
  COrvixD4ServerDoc doc{DocumentServices{clock, glyphs, prompt},
                        SourceDir() / "samples" / "config.ini"};

  SampleDocument() {
    doc.localTime = [] { return std::tm{}; };
  }
};

// Prints `path` as `doc` prepares it, through the real print thread, on a virtual plotter
// set up with the document's configuration, and expects the job to complete without a
// protocol error onto a paper whose digest is `rendered`.
void ExpectPrintsItsRender(COrvixD4ServerDoc& doc, Clock& clock, const std::string& path,
                           uint64_t rendered);

struct HostOutcome {
  bool completed = false;         // the job ran to its end-of-job exchange
  bool everyBandPrinted = false;  // ... and the thread reported every band accepted
  bool controllerEnded = false;   // the controller ended the job (21)
  int32_t framesSent = 0;         // frame transfers, repeats included
  std::string failure;            // why the job stopped early; empty when it did not
};

class TestPrintHost final : public PrintThreadEvents {
 public:
  TestPrintHost(COrvixD4ServerDoc& doc, UsbTransport& usb, Clock& clock);

  // Prints `job` with the document's frame services.
  HostOutcome RunJob(std::unique_ptr<PreparedJob> job);

  void JobEnded(const JobEnd& end) override;

  RecordingPrompt prompt;  // what the thread shows or asks
  PrintRun run;            // the run whose quit flag the link and thread test
  ControllerLink link;     // the link as the print thread has it

 private:
  COrvixD4ServerDoc& doc_;
  UsbTransport& usb_;
  Clock& clock_;
  bool finished_ = false;    // the end-of-job exchange told the queue
  bool allPrinted_ = false;  // ... with every band printed
  bool abandoned_ = false;   // the job ended without its end-of-job exchange
};

}  // namespace jetdesk::test
