// Where an interrupted job starts again, and whether its file may be printed from there.

#include "journal/ResumePosition.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "journal/Sha256.h"
#include "platform/FileIdentity.h"
#include "queue/QueueEntry.h"
#include "raster/JobGeometry.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

// Each case gives a start in cm, a band height in plot units and a count of accepted bands, and
// expects the resume position in cm. The cases imply 400 plot units per cm: 3 bands of 500 units
// are 1500 units, which is 3.75 cm. A 2250-unit band is 5.625 cm, rounded down to 5.62.
TEST(ResumeStartCmTest, StartPlusTheAcceptedBandsRoundedDownToAHundredth) {
  struct Case {
    const char* name;
    float startCm;
    int32_t bandHeightUnits;
    int32_t bandsAccepted;
    float expectedCm;
  };
  const Case cases[] = {
      {"nothing accepted keeps the start as entered", 10.0f, 500, 0, 10.0f},
      {"from the paper's edge", 0.0f, 500, 3, 3.75f},
      // 10 cm is cut at 3999 units; 3999 + 500 units is 11.2475 cm.
      {"from a start position", 10.0f, 500, 1, 11.24f},
      {"band height not a whole hundredth", 0.0f, 2250, 1, 5.62f},
      {"a hundred metres in", 0.0f, 2000, 2000, 10000.0f},
      {"beyond 32-bit units", 0.0f, 100000, 100000, 25000000.0f},
  };
  // The last case multiplies 100000 by 100000, giving 1e10 units, which is past 32-bit range.
  // Getting 25,000,000 cm shows that ResumeStartCm forms the product in a wider type.
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ResumeStartCm(c.startCm, c.bandHeightUnits, c.bandsAccepted), c.expectedCm)
        << c.name;
  }
}

// The position is kept by the queue as its remark shows it, and goes back to plot units: the job
// printed from there must begin at or before the first band not accepted (no gap on the
// paper) and repeat at most a tenth of a millimetre.
TEST(ResumeStartCmTest, ThroughTheQueuesRemarkItNeverLeavesAGap) {
  // Four units is 0.01 cm at the 400 units per cm that the previous test implies, so 0.1 mm.
  constexpr int32_t kTenthOfMmUnits = 4;
  for (const float startCm : {0.0f, 0.01f, 3.33f, 10.0f, 123.45f}) {
    for (const int32_t bandHeight : {500, 1000, 1125, 2000, 2250}) {
      // Stepping by 13 from 1 up to 400 samples counts with many different remainders, without
      // trying all 400 of them for every start and band height.
      for (int32_t accepted = 1; accepted <= 400; accepted += 13) {
        // This is the first plot unit of the first band not yet accepted, where the resumed print
        // has to pick up. It is summed in 64 bits, as ResumeStartCm must be.
        const int64_t firstNotAccepted =
            int64_t{StartUnitsFromCm(startCm)} + int64_t{accepted} * bandHeight;
        const float resumeCm = ResumeStartCm(startCm, bandHeight, accepted);
        // This round-trips the position through ShownStartCm, the form the queue's remark keeps,
        // and back to units, which is where a resumed job would actually start.
        const int64_t printedFrom = StartUnitsFromCm(ShownStartCm(resumeCm));
        EXPECT_LE(printedFrom, firstNotAccepted) << startCm << " " << bandHeight << " " << accepted;
        EXPECT_GE(printedFrom, firstNotAccepted - kTenthOfMmUnits)
            << startCm << " " << bandHeight << " " << accepted;
      }
    }
  }
}

TEST(ResumeStartCmTest, AJobRowResumesOnlyWithBandsLeftAndAKnownBandHeight) {
  JobRow row;
  row.job.startCm = 0;
  row.job.bandsTotal = 40;
  row.job.bandHeightUnits = 500;
  row.progress.bandsAccepted = 8;
  // 8 accepted bands of 500 units are 4000 units, which is 10 cm from a start of 0.
  EXPECT_EQ(ResumeStartCm(row), std::optional<float>(10.0f));
  row.progress.bandsAccepted = 40;
  EXPECT_EQ(ResumeStartCm(row), std::nullopt) << "every band accepted";
  // Putting the count back to 8 leaves the zero band height as the only reason for nullopt.
  row.progress.bandsAccepted = 8;
  row.job.bandHeightUnits = 0;
  EXPECT_EQ(ResumeStartCm(row), std::nullopt) << "band height not recorded";
}

TEST(FileStillAsRecordedTest, SizeTimeAndContentMustAllBeUnchanged) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;  // what happens to the file after the job
    bool expected;
  };
  // Records the file's times first, then truncates and rewrites it. With keepTime set, it restores
  // both the access time and the modification time through utimensat, so only the content or size
  // differs from the recorded job.
  const auto rewrite = [](const fs::path& file, const char* bytes, bool keepTime) {
    struct stat before {};
    ::stat(file.c_str(), &before);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    if (keepTime) {
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
  };
  // Each changed case is caught by one field. Same size and time but other bytes is caught only by
  // the content hash, "longer" by the byte count, "newer time" by modification time, and "removed"
  // by the file being missing.
  const Case cases[] = {
      {"untouched", [](const fs::path&) {}, true},
      {"same bytes written again at the same time",
       [&](const fs::path& f) { rewrite(f, "PU0,0;PD400,0;", true); }, true},
      {"other bytes of the same size and time",
       [&](const fs::path& f) { rewrite(f, "PU0,0;PD400,9;", true); }, false},
      {"longer", [&](const fs::path& f) { rewrite(f, "PU0,0;PD400,0;PU;", true); }, false},
      {"same bytes, newer time",
       [](const fs::path& f) {
         // Moves the modification time 5 s later without touching the bytes.
         fs::last_write_time(f, fs::last_write_time(f) + std::chrono::seconds(5));
       },
       false},
      {"removed", [](const fs::path& f) { fs::remove(f); }, false},
  };
  // Each case gets a fresh directory and file, so a removal or rewrite in one case cannot leak
  // into the next.
  for (const Case& c : cases) {
    test::TempDir dir;
    const fs::path file = dir.WriteFile("marker.plt", "PU0,0;PD400,0;");
    // The identity and hash are taken before the change, so FileStillAsRecorded compares the
    // changed file against the state the job recorded.
    const FileIdentity identity = IdentityOf(file.string()).value();
    JobStart job;
    job.filePath = file.string();
    job.fileBytes = identity.bytes;
    job.fileModifiedNs = identity.modifiedNs;
    job.contentHash = Sha256HexOfFile(file).value();
    c.change(file);
    EXPECT_EQ(FileStillAsRecorded(job), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace jetdesk
