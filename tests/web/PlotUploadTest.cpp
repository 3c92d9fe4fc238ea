// The upload rule: the name reduced to its last component, only the work folder's plot-file
// kinds, junk and oversized files refused (the large one as soon as it passes the limit),
// taken names numbered as Add files numbers them, and nothing half-written ever visible.

#include "web/PlotUpload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPlot = "IN;PU0,0;PD400,0;PU;";
constexpr uint64_t kMaxBytes = 1000;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Uploads `bytes` in two pieces as `name`; the placed path, or the refusal.
struct Outcome {
  std::string placed;
  UploadRefusal refusal = UploadRefusal::kNone;
};
Outcome Upload(const fs::path& work, std::string_view name, std::string_view bytes) {
  PlotUpload upload(work.string(), name, kMaxBytes);
  const size_t half = bytes.size() / 2;
  if (upload.Append(bytes.substr(0, half)) && upload.Append(bytes.substr(half))) {
    return {upload.Finish(), upload.refusal()};
  }
  return {"", upload.refusal()};
}

TEST(PlotUpload, NamesAreReducedToTheirLastComponent) {
  struct Case {
    std::string given;
    std::optional<std::string> kept;
  };
  const Case cases[] = {
      {"a.plt", "a.plt"},
      {"../a.plt", "a.plt"},
      {"../../etc/a.plt", "a.plt"},
      {"/abs/path/a.plt", "a.plt"},
      {"C:\\cut\\领口.plt", "领口.plt"},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"/", std::nullopt},
      {"dir/", std::nullopt},
      {"", std::nullopt},
      {".hidden.plt", std::nullopt},
      {"a\x01.plt", std::nullopt},
      {"a\n.plt", std::nullopt},
      {"a\x7f.plt", std::nullopt},
      {std::string(kMaxUploadNameBytes - 4, 'n') + ".plt",
       std::string(kMaxUploadNameBytes - 4, 'n') + ".plt"},
      {std::string(kMaxUploadNameBytes - 3, 'n') + ".plt", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(UploadName(c.given), c.kept) << c.given;
}

TEST(PlotUpload, RefusalsLeaveNothingBehind) {
  test::TempDir dir;
  std::string junk(200, '\x01');
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    UploadRefusal refusal;
  };
  const Case cases[] = {
      {"a folder in the name's place", "../", std::string(kPlot), UploadRefusal::kBadName},
      {"a control byte", "a\x02.plt", std::string(kPlot), UploadRefusal::kBadName},
      {"a wrong kind", "a.txt", std::string(kPlot), UploadRefusal::kWrongKind},
      {"a picture named as a plot file", "a.plt", "\x89PNG\r\n\x1a\n" + junk,
       UploadRefusal::kNotPlotText},
      {"junk", "b.hpgl", junk, UploadRefusal::kNotPlotText},
      {"too large", "c.plt", std::string(kMaxBytes + 1, ';'), UploadRefusal::kTooLarge},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Upload(dir.path(), c.name, c.bytes);
    EXPECT_EQ(outcome.refusal, c.refusal) << c.what;
    EXPECT_EQ(outcome.placed, "") << c.what;
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>()) << c.what;
  }
  EXPECT_EQ(Upload(dir.path() / "missing", "a.plt", kPlot).refusal, UploadRefusal::kNoWorkFolder);
  EXPECT_EQ(Upload("", "a.plt", kPlot).refusal, UploadRefusal::kNoWorkFolder);
}

TEST(PlotUpload, ALargeFileIsRefusedAsSoonAsItPassesTheLimit) {
  test::TempDir dir;
  PlotUpload upload(dir.path().string(), "big.plt", kMaxBytes);
  EXPECT_TRUE(upload.Append(std::string(kMaxBytes, ';')));
  EXPECT_FALSE(upload.Append(";"));
  EXPECT_EQ(upload.refusal(), UploadRefusal::kTooLarge);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>());
  EXPECT_FALSE(upload.Append(std::string(kPlot)));
  EXPECT_EQ(upload.Finish(), "");
}

TEST(PlotUpload, TakenNamesAreNumberedAndNothingHalfWrittenIsListed) {
  test::TempDir dir;
  const fs::path work = dir.path() / "work";
  fs::create_directory(work);
  {
    // While the bytes arrive only a hidden temporary file is there.
    PlotUpload upload(work.string(), "a.plt", kMaxBytes);
    ASSERT_TRUE(upload.Append(kPlot));
    const std::set<std::string> during = NamesIn(work);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during.begin()->starts_with(kUploadTemporaryPrefix)) << *during.begin();
    EXPECT_EQ(upload.Finish(), (work / "a.plt").string());
  }
  EXPECT_EQ(Upload(work, "../a.plt", kPlot).placed, (work / "a_1.plt").string());
  EXPECT_EQ(Upload(work, "a.plt", kPlot).placed, (work / "a_2.plt").string());
  EXPECT_EQ(NamesIn(work), (std::set<std::string>{"a.plt", "a_1.plt", "a_2.plt"}));
  EXPECT_EQ(test::ReadFileText(work / "a_2.plt"), kPlot);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"work"});
  // An upload given up on half-way leaves nothing.
  {
    PlotUpload abandoned(work.string(), "b.plt", kMaxBytes);
    ASSERT_TRUE(abandoned.Append(kPlot));
  }
  EXPECT_EQ(NamesIn(work).size(), 3u);
}

}  // namespace
}  // namespace jetdesk
