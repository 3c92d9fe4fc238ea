// The upload rule: the name reduced to its last component and refused when it would show
// as another name, only the work folder's plot-file kinds, junk and oversized files refused
// (the large one as soon as it passes the limit), taken names numbered as Add files numbers
// them, long names cut to fit the file system with their number, and nothing half-written
// ever visible.

#include "web/PlotUpload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

// Twenty bytes of plot text, so Upload below splits it into two pieces of ten.
constexpr std::string_view kPlot = "IN;PU0,0;PD400,0;PU;";
// The size limit each PlotUpload here is given; the too-large cases send one byte past it.
constexpr uint64_t kMaxBytes = 1000;

// Names, not paths, of a folder's entries, so a test can compare a whole folder, temporary files
// included, with an exact set.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// Uploads `bytes` in two pieces as `name`; the placed path, or the refusal.
struct Outcome {
  // Empty when refused, and also when an Append failed so that Finish never ran.
  std::string placed;
  UploadRefusal refusal = UploadRefusal::kNone;
};
// The split makes every upload cross an Append boundary; for an odd size the second piece has the
// extra byte. Because && stops early, a refusal in the first piece skips the second Append and
// Finish, and the refusal is read as it stands.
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
  // Both slash kinds count as separators. A name with no usable last component (empty, dot-dot, a
  // folder, a leading dot) or with a control byte comes back as nullopt.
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
      // Kept whole here; cut to fit when the file is placed.
      {std::string(kMaxUploadNameBytes - 3, 'n') + ".plt",
       std::string(kMaxUploadNameBytes - 3, 'n') + ".plt"},
  };
  // In the last case the kept name is kMaxUploadNameBytes + 1 bytes: the limit minus 3 letters,
  // plus four for ".plt". So UploadName itself applies no length limit.
  for (const Case& c : cases) EXPECT_EQ(UploadName(c.given), c.kept) << c.given;
}

TEST(PlotUpload, NamesThatWouldShowAsAnotherNameAreRefused) {
  struct Case {
    const char* what;
    std::string given;
    bool kept;
  };
  // Accented letters and a no-break space pass. Every direction or zero-width mark listed, the C1
  // controls, bytes that are not valid UTF-8 and the replacement character are refused.
  const Case cases[] = {
      {"an ordinary Chinese name", "裁片 2 号.plt", true},
      {"accents and a no-break space", "fa\u00e7ade\u00a0A.plt", true},
      {"right-to-left override (shows as invoicetlp.png)", "invoice\u202egnp.plt", false},
      {"left-to-right override", "a\u202db.plt", false},
      {"right-to-left embedding", "a\u202bb.plt", false},
      {"left-to-right embedding", "a\u202ab.plt", false},
      {"pop directional formatting", "a\u202cb.plt", false},
      {"left-to-right isolate", "a\u2066b.plt", false},
      {"right-to-left isolate", "a\u2067b.plt", false},
      {"first strong isolate", "a\u2068b.plt", false},
      {"pop directional isolate", "a\u2069b.plt", false},
      {"left-to-right mark", "a\u200eb.plt", false},
      {"right-to-left mark", "a\u200fb.plt", false},
      {"Arabic letter mark", "a\u061cb.plt", false},
      {"zero width space", "a\u200bb.plt", false},
      {"zero width non-joiner", "a\u200cb.plt", false},
      {"zero width joiner", "a\u200db.plt", false},
      {"word joiner", "a\u2060b.plt", false},
      {"zero width no-break space", "\ufeffa.plt", false},
      {"the first C1 control", "a\u0080b.plt", false},
      {"next line, a C1 control", "a\u0085b.plt", false},
      {"the last C1 control", "a\u009fb.plt", false},
      {"a C1 control's byte alone, not UTF-8", "a\x85.plt", false},
      {"a GBK name, not UTF-8", "\xc1\xec\xbf\xda.plt", false},
      {"the replacement character", "a\ufffd.plt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(UploadName(c.given).has_value(), c.kept) << c.what;
}

TEST(PlotUpload, RefusalsLeaveNothingBehind) {
  test::TempDir dir;
  // 200 control bytes: no plot text, and long enough to fill both upload pieces.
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
      {"a mark that turns the text", "invoice\u202egnp.plt", std::string(kPlot),
       UploadRefusal::kBadName},
      {"a wrong kind", "a.txt", std::string(kPlot), UploadRefusal::kWrongKind},
      {"a picture named as a plot file", "a.plt", "\x89PNG\r\n\x1a\n" + junk,
       UploadRefusal::kNotPlotText},
      {"junk", "b.hpgl", junk, UploadRefusal::kNotPlotText},
      {"too large", "c.plt", std::string(kMaxBytes + 1, ';'), UploadRefusal::kTooLarge},
  };
  // Every refusal runs against the same folder, so the empty-set check also shows that no earlier
  // case left a file behind.
  for (const Case& c : cases) {
    const Outcome outcome = Upload(dir.path(), c.name, c.bytes);
    EXPECT_EQ(outcome.refusal, c.refusal) << c.what;
    EXPECT_EQ(outcome.placed, "") << c.what;
    EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>()) << c.what;
  }
  // A work folder that does not exist and an empty path both give kNoWorkFolder.
  EXPECT_EQ(Upload(dir.path() / "missing", "a.plt", kPlot).refusal, UploadRefusal::kNoWorkFolder);
  EXPECT_EQ(Upload("", "a.plt", kPlot).refusal, UploadRefusal::kNoWorkFolder);
}

TEST(PlotUpload, ALargeFileIsRefusedAsSoonAsItPassesTheLimit) {
  test::TempDir dir;
  PlotUpload upload(dir.path().string(), "big.plt", kMaxBytes);
  // Exactly kMaxBytes is still accepted, so the limit is inclusive.
  EXPECT_TRUE(upload.Append(std::string(kMaxBytes, ';')));
  // The one byte past the limit is refused at once, and the temporary file is already gone when
  // the next check looks.
  EXPECT_FALSE(upload.Append(";"));
  EXPECT_EQ(upload.refusal(), UploadRefusal::kTooLarge);
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>());
  // After a refusal the upload stays refused: more bytes are not taken and Finish places nothing.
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
    // Mid-upload the folder holds one entry, whose name starts with kUploadTemporaryPrefix, and no
    // a.plt.
    const std::set<std::string> during = NamesIn(work);
    ASSERT_EQ(during.size(), 1u);
    EXPECT_TRUE(during.begin()->starts_with(kUploadTemporaryPrefix)) << *during.begin();
    EXPECT_EQ(upload.Finish(), (work / "a.plt").string());
  }
  // The "../" is dropped, so this lands in work, and because a.plt is taken it gets the first free
  // number, _1.
  EXPECT_EQ(Upload(work, "../a.plt", kPlot).placed, (work / "a_1.plt").string());
  EXPECT_EQ(Upload(work, "a.plt", kPlot).placed, (work / "a_2.plt").string());
  EXPECT_EQ(NamesIn(work), (std::set<std::string>{"a.plt", "a_1.plt", "a_2.plt"}));
  EXPECT_EQ(test::ReadFileText(work / "a_2.plt"), kPlot);
  // The parent holds only work: no upload, not even the one named "../a.plt", wrote outside the
  // work folder.
  EXPECT_EQ(NamesIn(dir.path()), std::set<std::string>{"work"});
  // An upload given up on half-way leaves nothing.
  {
    // Destroyed without Finish, so the count of 3 below shows that its temporary file was removed.
    PlotUpload abandoned(work.string(), "b.plt", kMaxBytes);
    ASSERT_TRUE(abandoned.Append(kPlot));
  }
  EXPECT_EQ(NamesIn(work).size(), 3u);
}

// `text` `count` times.
std::string Repeated(std::string_view text, size_t count) {
  std::string repeated;
  for (size_t i = 0; i < count; ++i) repeated += text;
  return repeated;
}

TEST(PlotUpload, LongNamesAreCutToFitTheFileSystemWithTheirNumber) {
  test::TempDir dir;
  // Limit minus 4 letters, plus the four bytes of ".plt", is exactly kMaxUploadNameBytes: the
  // longest name placed uncut.
  const std::string longest = std::string(kMaxUploadNameBytes - 4, 'n') + ".plt";
  // 100 characters of three bytes each: the cut falls inside one.
  const std::string tooLong = Repeated("领", 100) + ".plt";
  struct Case {
    const char* what;
    std::string name;
    std::string placed;
  };
  // For longest again, "_1" needs two more bytes, so two letters go (limit minus 6, plus
  // "_1.plt"). For tooLong, 83 three-byte characters plus ".plt" make 253 bytes, and 255 with
  // "_1". The numbered copies keep the same 83 characters, cut only between characters.
  const Case cases[] = {
      {"an ordinary Chinese name", "领口.plt", "领口.plt"},
      {"that name again", "领口.plt", "领口_1.plt"},
      {"as long as a name may be", longest, longest},
      {"that name again, cut for its number", longest,
       std::string(kMaxUploadNameBytes - 6, 'n') + "_1.plt"},
      {"too long, cut before the character that would not fit", tooLong,
       Repeated("领", 83) + ".plt"},
      {"that name again", tooLong, Repeated("领", 83) + "_1.plt"},
      {"and again", tooLong, Repeated("领", 83) + "_2.plt"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Upload(dir.path(), c.name, kPlot);
    EXPECT_EQ(outcome.refusal, UploadRefusal::kNone) << c.what;
    EXPECT_EQ(outcome.placed, (dir.path() / c.placed).string()) << c.what;
    // Checks the expected name itself, so a wrong expectation cannot hide a name over the limit.
    EXPECT_LE(c.placed.size(), kMaxUploadNameBytes) << c.what;
    EXPECT_EQ(test::ReadFileText(dir.path() / c.placed), kPlot) << c.what;
  }
  // Each case placed a file of its own, seven in all.
  EXPECT_EQ(NamesIn(dir.path()).size(), std::size(cases));
}

}  // namespace
}  // namespace jetdesk
