// Pattern files of both garment conventions print on the virtual plotter, through the
// real print thread, onto a paper identical to their render.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/COrvixD4ServerDoc.h"
#include "sim/TestPrintHost.h"
#include "sim/VirtualPlotter.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// Prints `file` (under tests/sim/dxf, written by make-pieces.py there) and returns the
// width of its drawing across the roll, plot units.
float PrintsItsRender(const char* file) {
  test::SampleDocument job;
  const std::string path = (test::SourceDir() / "tests" / "sim" / "dxf" / file).string();
  const FramesPreparation prepared = job.doc.PrepareFrames(path, std::nullopt);
  EXPECT_TRUE(prepared.frames) << prepared.error;
  if (!prepared.frames) return 0;
  const Extents box = prepared.frames->Job().drawing.extents;
  test::ExpectPrintsItsRender(job.doc, job.clock, path, test::RenderedDigest(*prepared.frames));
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
