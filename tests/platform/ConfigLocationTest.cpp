// Which config.ini a program uses when none is named, and the making of the user's
// configuration folder on the first save.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/PrintConfig.h"
#include "platform/ProgramPaths.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::TempDir;

// Returns the permission bits, including setuid, setgid and sticky, with the file-type bits masked
// off; if stat fails, the failure is recorded and the zeroed struct gives 0.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The cases follow the order of choice: config.ini beside the program when it is there and the
// program folder is known, then an absolute xdgConfigHome plus jetdesk, then
// homeDir/.config/jetdesk; homeDir is the same in every case.
TEST(ChooseConfigPathTest, PortableCopyFirstThenTheUsersConfigurationFolder) {
  struct Case {
    const char* name;
    const char* programDir;
    bool configBesideProgram;
    const char* xdgConfigHome;
    const char* expected;
  };
  const Case cases[] = {
      {"beside_wins_over_xdg", "/opt/jetdesk/bin", true, "/home/ann/cfg",
       "/opt/jetdesk/bin/config.ini"},
      {"beside_wins_over_home", "/opt/jetdesk/bin", true, "", "/opt/jetdesk/bin/config.ini"},
      {"no_beside_uses_xdg", "/usr/bin", false, "/home/ann/cfg",
       "/home/ann/cfg/jetdesk/config.ini"},
      {"xdg_with_trailing_slash", "/usr/bin", false, "/home/ann/cfg/",
       "/home/ann/cfg/jetdesk/config.ini"},
      {"xdg_unset_uses_home", "/usr/bin", false, "", "/home/ann/.config/jetdesk/config.ini"},
      {"relative_xdg_ignored", "/usr/bin", false, "cfg", "/home/ann/.config/jetdesk/config.ini"},
      {"dot_relative_xdg_ignored", "/usr/bin", false, "./cfg",
       "/home/ann/.config/jetdesk/config.ini"},
      {"unknown_program_folder", "", true, "/home/ann/cfg", "/home/ann/cfg/jetdesk/config.ini"},
  };
  for (const Case& c : cases) {
    ConfigLocationInputs inputs;
    inputs.programDir = c.programDir;
    inputs.configBesideProgram = c.configBesideProgram;
    inputs.xdgConfigHome = c.xdgConfigHome;
    inputs.homeDir = "/home/ann";
    // lexically_normal folds the doubled separator that a trailing slash on xdgConfigHome would
    // leave, so that case compares equal.
    EXPECT_EQ(ChooseConfigPath(inputs).lexically_normal(), std::filesystem::path(c.expected))
        << c.name;
  }
}

TEST(MakePrivateFoldersTest, MakesMissingFoldersForTheUserAlone) {
  TempDir dir;
  const std::filesystem::path config = dir.path() / "home" / ".config";
  // Every missing level, from home down to jetdesk, is expected to be made with mode 0700.
  ASSERT_TRUE(MakePrivateFolders(config / "jetdesk"));
  EXPECT_EQ(ModeOf(dir.path() / "home"), 0700u);
  EXPECT_EQ(ModeOf(config), 0700u);
  EXPECT_EQ(ModeOf(config / "jetdesk"), 0700u);
  // Folders already there keep their mode, and a second call finds nothing to do.
  ASSERT_EQ(::chmod(config.c_str(), 0755), 0);
  // The 0755 set just before must survive, so existing folders are not reset to 0700; the trailing
  // slash must not turn an existing last level into a failure.
  EXPECT_TRUE(MakePrivateFolders(config / "jetdesk/"));
  EXPECT_EQ(ModeOf(config), 0755u);
}

TEST(MakePrivateFoldersTest, FailsWhenAFileStandsInTheWay) {
  TempDir dir;
  const std::filesystem::path file = dir.WriteFile("config", "not a folder");
  // Both a path that is itself a file and a folder beneath a file must fail.
  EXPECT_FALSE(MakePrivateFolders(file));
  EXPECT_FALSE(MakePrivateFolders(file / "jetdesk"));
}

TEST(UserConfigurationTest, MissingFileReadsAsDefaultsAndFirstSaveCreatesIt) {
  TempDir dir;
  ConfigLocationInputs inputs;
  inputs.programDir = dir.path() / "bin";
  inputs.homeDir = dir.path() / "home";
  const std::filesystem::path path = ChooseConfigPath(inputs);

  PrintConfig config;
  // Loading a file that does not exist succeeds with defaults and makes no folder; only Save makes
  // one.
  ASSERT_TRUE(config.Load(path));
  EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
  config.USERNAME = "Ann";
  ASSERT_TRUE(config.Save(path));
  EXPECT_EQ(ModeOf(path.parent_path()), 0700u);

  PrintConfig reread;
  ASSERT_TRUE(reread.Load(path));
  EXPECT_EQ(reread.USERNAME, "Ann");
  // JetPrintHead was never set, so this shows that an untouched default survives the save and
  // reload.
  EXPECT_EQ(reread.JetPrintHead, config.JetPrintHead);
}

TEST(UserConfigurationTest, SaveFailsWhenItsFolderCannotBeMade) {
  TempDir dir;
  const std::filesystem::path file = dir.WriteFile("jetdesk", "a file, not a folder");
  // The file named jetdesk blocks the folder that Save would make, so Save must report failure.
  EXPECT_FALSE(PrintConfig().Save(file / "config.ini"));
}

}  // namespace
}  // namespace jetdesk
