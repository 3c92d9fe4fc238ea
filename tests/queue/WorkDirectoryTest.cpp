#include "queue/WorkDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;
using test::ReadFileText;
using test::TempDir;

// Every name in `dir`, sorted; a trailing '/' marks a folder.
std::vector<std::string> NamesIn(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error))
    names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(MatchesPlotPatternTest, MatchesAsTheWindowsFileSystem) {
  const MatchCase cases[] = {
      // Letters compare without case, so "*.prt" and "*.PRT" find the same files.
      {"*.plt", "a.plt", true},
      {"*.plt", "A.PLT", true},
      {"*.PRT", "x.prt", true},
      {"*.prt", "X.PRT", true},
      {"é*", "É.plt", false},  // only ASCII letters fold
      // The extension must end the name; a dotless name has none.
      {"*.plt", "x.plt.bak", false},
      {"*.plt", "plt", false},
      {"*.plt", "xplt", false},
      {"*.plt", "x.pl", false},
      {"*.plt", ".plt", true},
      // Short names: a longer extension is cut to three characters.
      {"*.hpg", "x.hpgl", true},
      {"*.hpgl", "x.hpgl", true},
      {"*.plt", "x.pltx", true},
      {"*.PLT", "x.pltxyz", true},
      {"*.hpgl", "x.hpg", false},
      {"*.hpg", "x.hpl", false},
      {"*.hpg", "x.hpgl.bak", false},  // the short name keeps the last extension
      {"*.plt", ".pltx", false},       // a leading dot leaves the short name no extension
      // "*.0**" takes every extension beginning with "0".
      {"*.0**", "x.001", true},
      {"*.0**", "x.0", true},
      {"*.0**", "x.0ab", true},
      {"*.0**", "x.1", false},
      {"*.0**", "x0", false},
      {"*.0**", "x.a0", false},
      // '?' takes exactly one character, also a multi-byte one.
      {"?.plt", "a.plt", true},
      {"?.plt", "ab.plt", false},
      {"?.plt", ".plt", false},
      {"a?c.plt", "abc.plt", true},
      {"?.plt", "é.plt", true},
      {"??.plt", "é.plt", false},
      // '*' gives back characters until the rest fits.
      {"*a*b.plt", "xaybzb.plt", true},
      {"a*a", "aa", true},
      {"a*a", "a", false},
      {"*", "", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchesPlotPattern(c.name, c.pattern), c.matches)
        << "pattern " << c.pattern << ", name " << c.name;
  }
}

TEST(DirectoryPrefixTest, AppendsOneSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"/srv/work", "/srv/work/"},
      {"/srv/work/", "/srv/work/"},
      {"/", "/"},
      {"", ""},  // no folder: nothing to append to
  };
  for (const auto& [directory, prefix] : cases) EXPECT_EQ(DirectoryPrefix(directory), prefix);
}

TEST(FindPlotFilesTest, ListsEachPlotFileOnceInPatternThenNameOrder) {
  TempDir dir;
  for (const char* name : {"x.prt", "notes.txt", "C.plt", "q.001", "plt", "b.PLT", "r.0", "a_b.plt",
                           "aab.plt", "a.plt.bak", "n.hpg", "Y.PRT", "m.hpgl", "z.spl", "a.plt",
                           "A.plt", "shirt.DXF", "coat.dxf"}) {
    dir.WriteFile(name, "IN;");
  }
  fs::create_directory(dir.path() / "sub.plt");
  std::vector<std::string> expected;
  // Names fold to upper case as on NTFS, so '_' sorts after the letters; equal folded
  // names keep byte order.
  for (const char* name :
       {"A.plt", "a.plt", "aab.plt", "a_b.plt", "b.PLT", "C.plt", "z.spl", "m.hpgl", "n.hpg",
        "x.prt", "Y.PRT", "q.001", "r.0", "coat.dxf", "shirt.DXF"}) {
    expected.push_back((dir.path() / name).string());
  }

  EXPECT_EQ(FindPlotFiles(dir.path().string(), ScanPatterns()), expected);
  EXPECT_EQ(FindPlotFiles(dir.path().string() + "/", ScanPatterns()), expected);
}

TEST(FindPlotFilesTest, NoFolderGivesNoFiles) {
  TempDir dir;
  dir.WriteFile("a.plt", "IN;");
  const fs::path notAFolder = dir.WriteFile("file.plt", "IN;");
  for (const std::string& workDirectory :
       {std::string(), (dir.path() / "missing").string(), notAFolder.string()}) {
    EXPECT_TRUE(FindPlotFiles(workDirectory, ScanPatterns()).empty()) << workDirectory;
  }
}

struct CopyNameCase {
  const char* source;                 // name of the file added
  std::vector<std::string> existing;  // names already in the work folder; '/' ends a folder
  const char* expected;               // name of the copy
};

TEST(CopyIntoWorkDirectoryTest, TakesTheFirstFreeNumberedName) {
  const CopyNameCase cases[] = {
      {"a.plt", {}, "a.plt"},
      {"a.plt", {"a.plt"}, "a_1.plt"},
      {"a.plt", {"a.plt", "a_1.plt"}, "a_2.plt"},
      {"a.plt", {"a.plt", "a_2.plt"}, "a_1.plt"},
      {"a.plt", {"a.plt/"}, "a_1.plt"},
      {"a.b.plt", {"a.b.plt"}, "a.b_1.plt"},  // split at the last '.'
      {"noext", {"noext", "noext_1"}, "noext_2"},
  };
  for (const CopyNameCase& c : cases) {
    TempDir from;
    TempDir work;
    const fs::path source = from.WriteFile(c.source, "new plot");
    for (const std::string& name : c.existing) {
      if (name.ends_with('/')) {
        fs::create_directory(work.path() / name);
      } else {
        work.WriteFile(name, "old " + name);
      }
    }

    const std::string copy = CopyIntoWorkDirectory(source.string(), work.path().string());

    SCOPED_TRACE(c.expected);
    EXPECT_EQ(copy, (work.path() / c.expected).string());
    EXPECT_EQ(ReadFileText(copy), "new plot");
    for (const std::string& name : c.existing) {
      if (!name.ends_with('/')) {
        EXPECT_EQ(ReadFileText(work.path() / name), "old " + name);
      }
    }
  }
}

TEST(CopyIntoWorkDirectoryTest, AddingTheSameFileTwiceKeepsBoth) {
  TempDir from;
  TempDir work;
  const fs::path source = from.WriteFile("a.plt", "first");
  const std::string workDirectory = work.path().string();

  EXPECT_EQ(CopyIntoWorkDirectory(source.string(), workDirectory),
            (work.path() / "a.plt").string());
  from.WriteFile("a.plt", "second");
  EXPECT_EQ(CopyIntoWorkDirectory(source.string(), workDirectory),
            (work.path() / "a_1.plt").string());

  EXPECT_EQ(ReadFileText(work.path() / "a.plt"), "first");
  EXPECT_EQ(ReadFileText(work.path() / "a_1.plt"), "second");
}

TEST(CopyIntoWorkDirectoryTest, FailureCopiesNothing) {
  TempDir from;
  TempDir work;
  const std::string source = from.WriteFile("a.plt", "plot").string();
  const std::string sourceFolder = (from.path() / "folder.plt").string();
  fs::create_directory(sourceFolder);
  const std::string missingWork = (work.path() / "missing").string();
  const std::pair<std::string, std::string> cases[] = {
      {(from.path() / "missing.plt").string(), work.path().string()},
      {sourceFolder, work.path().string()},
      {source, ""},
      {source, missingWork},
  };
  for (const auto& [sourcePath, workDirectory] : cases) {
    EXPECT_EQ(CopyIntoWorkDirectory(sourcePath, workDirectory), "")
        << sourcePath << " into " << workDirectory;
    EXPECT_TRUE(NamesIn(work.path()).empty());
  }
  EXPECT_EQ(NamesIn(from.path()), (std::vector<std::string>{"a.plt", "folder.plt/"}));
}

}  // namespace
}  // namespace jetdesk
