// An archive folder that is the work folder, however it is spelt, is not used: printed
// files moved there would be scanned and printed again without end.

#include "config/ArchiveSetting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::TempDir;

// A work folder beside other folders, and a link to it.
struct Folders {
  TempDir dir;
  std::filesystem::path work = dir.path() / "work";

  Folders() {
    std::filesystem::create_directories(work / "sub");
    std::filesystem::create_directories(dir.path() / "archive");
    std::filesystem::create_directory_symlink(work, dir.path() / "link");
  }
  // `relative` under the temporary folder; empty stays empty.
  std::string At(const std::string& relative) const {
    return relative.empty() ? std::string() : (dir.path() / relative).string();
  }
};

TEST(ArchiveSetting, AnArchiveFolderThatIsTheWorkFolderIsNotUsed) {
  struct Case {
    const char* archive;  // ARCHIVEPATH under the temporary folder; "" for none
    const char* work;     // WORKPATH under the temporary folder; "" for none
    bool clash;           // the archive names the work folder
  };
  const Case cases[] = {
      {"work", "work", true},
      {"work/", "work", true},
      {"work", "work/", true},
      {"work/sub/..", "work", true},
      {"./work", "work", true},
      {"work//", "work", true},
      {"link", "work", true},
      {"link/", "work/sub/..", true},
      // Neither exists yet: their paths decide.
      {"missing/../gone", "gone/", true},
      {"archive", "work", false},
      {"work/sub", "work", false},  // inside it: the scan does not look there
      {"work", "work/sub", false},
      {"missing", "work", false},
      {"missing", "gone", false},
      {"", "work", false},
      {"work", "", false},
  };
  const Folders folders;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " as the archive of " + c.work);
    PrintConfig config;
    config.ARCHIVEPATH = folders.At(c.archive);
    config.WORKPATH = folders.At(c.work);
    EXPECT_EQ(ArchiveIsWorkFolder(config), c.clash);
    EXPECT_EQ(ArchiveIsWorkFolder(config, config.WORKPATH), c.clash);
    EXPECT_EQ(ArchiveFolderInUse(config), c.clash ? "" : config.ARCHIVEPATH);
  }
}

// A configuration naming the work folder as its archive loads with archiving off, and the
// value stays as the user wrote it, also when the configuration is saved again.
TEST(ArchiveSetting, ALoadedClashTurnsArchivingOffAndKeepsTheValue) {
  const Folders folders;
  const std::string archive = folders.At("link/");
  const std::filesystem::path ini = folders.dir.WriteFile(
      "config.ini", "[PATH]\nWORKPATH=" + folders.work.string() +
                        "\n[JOURNAL]\nARCHIVEPATH=" + archive + "\nARCHIVEDAYS=30\n");
  PrintConfig config;
  ASSERT_TRUE(config.Load(ini));
  EXPECT_EQ(config.ARCHIVEPATH, archive);
  EXPECT_TRUE(ArchiveIsWorkFolder(config));
  EXPECT_EQ(ArchiveFolderInUse(config), "");
  ASSERT_TRUE(config.Save(ini));
  PrintConfig again;
  ASSERT_TRUE(again.Load(ini));
  EXPECT_EQ(again.ARCHIVEPATH, archive);
}

}  // namespace
}  // namespace jetdesk
