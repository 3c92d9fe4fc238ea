// Every third-party plot file beside the project prints on the virtual plotter, through
// the real print thread, onto a paper identical to its render.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "sim/TestPrintHost.h"
#include "sim/VirtualPlotter.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// The sanitizer builds would take many minutes over the longest jobs (one file has
// thousands of frames), so they print the shorter ones only.
#ifdef JETDESK_CORPUS_MOST_FRAMES
constexpr int32_t kMostFrames = JETDESK_CORPUS_MOST_FRAMES;
#else
constexpr int32_t kMostFrames = INT32_MAX;
#endif

TEST(CorpusPrint, EveryFilePrintsItsRender) {
  const auto dir = test::CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "no corpus folder beside the project";
  int printed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    test::SampleDocument job;
    const std::string file = entry.path().string();
    const std::unique_ptr<JobFrames> frames = job.doc.PrepareFrames(file, std::nullopt).frames;
    if (!frames) continue;  // a kilometre wide: refused
    const JobGeometry& g = frames->Geometry();
    if (g.lengthSteps < 1 || g.bandCount / g.bandsPerFrame > kMostFrames) continue;
    test::ExpectPrintsItsRender(job.doc, job.clock, file, test::RenderedDigest(*frames));
    ++printed;
  }
  EXPECT_GT(printed, 30);
}

}  // namespace
}  // namespace jetdesk
