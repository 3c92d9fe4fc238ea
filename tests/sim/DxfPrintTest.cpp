// Pattern files of both garment conventions print on the virtual plotter, through the
// real print thread, onto a paper identical to their render.

#include <gtest/gtest.h>

#include <cmath>

#include "document/COrvixD4ServerDoc.h"
#include "sim/TestPrintHost.h"
#include "sim/VirtualPlotter.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

struct PatternJob {
  VirtualClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  COrvixD4ServerDoc doc{DocumentServices{clock, glyphs, prompt},
                        test::SourceDir() / "samples" / "config.ini"};
};

// Prints `file` (under tests/sim/dxf, written by make-pieces.py there) and returns the
// width of its drawing across the roll, plot units.
float PrintsItsRender(const char* file) {
  PatternJob job;
  job.doc.localTime = [] { return std::tm{}; };
  job.doc.slots[kJobDrawing].path = (test::SourceDir() / "tests" / "sim" / "dxf" / file).string();
  EXPECT_TRUE(job.doc.PrepareDrawing(kJobDrawing)) << job.doc.lastError;
  EXPECT_TRUE(job.doc.PrepareRaster());
  const uint64_t rendered = test::RenderedDigest(job.doc);

  VirtualPlotterOptions options;
  options.settings = job.doc.config;
  options.keepPaper = false;
  VirtualPlotter plotter(job.clock, options);
  test::TestPrintHost host(job.doc, plotter, job.clock);
  EXPECT_TRUE(job.doc.PrepareRaster());
  const test::HostOutcome outcome = host.RunJob();
  EXPECT_TRUE(outcome.completed) << outcome.failure;
  EXPECT_EQ(plotter.Counters().protocolErrors, 0) << plotter.Counters().lastProtocolError;
  EXPECT_EQ(plotter.PaperDigest(), rendered);
  const Extents& box = job.doc.slots[kJobDrawing].drawing.extents;
  return box.maxX - box.minX;
}

// The two files hold the same two pieces, one in millimetres, one in inches: they print
// alike.
TEST(DxfPrint, AamaAndAstmPiecesPrintTheirRender) {
  const float aamaWidth = PrintsItsRender("aama-piece.dxf");
  const float astmWidth = PrintsItsRender("astm-piece.dxf");
  // Two pieces 300 mm long side by side, one turned: far wider than one piece.
  EXPECT_GT(aamaWidth, 400.0f * 40);
  EXPECT_NEAR(aamaWidth, astmWidth, 1.0f);
}

}  // namespace
}  // namespace jetdesk
