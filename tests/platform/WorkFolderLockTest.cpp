// One program per work folder: every spelling of the folder and every link to it meet
// the same lock, in this process and in others; the holder is named; a holder that lets
// go or dies frees the folder, and the file a killed holder leaves does not block.

#include "platform/WorkFolderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;

// A folder to serve, with a sibling and a symbolic link to it.
struct Folders {
  test::TempDir dir;
  fs::path work = dir.path() / "work";
  fs::path other = dir.path() / "other";
  fs::path link = dir.path() / "link";
  fs::path lockFile = work / kWorkFolderLockFileName;

  Folders() {
    fs::create_directory(work);
    fs::create_directory(other);
    fs::create_directory_symlink(work, link);
  }
};

LockHolder Described(pid_t pid) {
  return DescribeProcess(pid, ::getuid());
}

TEST(WorkFolderLock, EverySpellingOfTheFolderMeetsOneLock) {
  Folders f;
  const WorkFolderLock held(f.work);
  ASSERT_TRUE(held.Acquired()) << held.Error();
  for (const fs::path& spelling :
       {f.work, f.work / "", f.work / ".", f.other / ".." / "work", f.link, f.link / ""}) {
    const WorkFolderLock second(spelling);
    EXPECT_FALSE(second.Acquired()) << spelling;
    EXPECT_TRUE(second.HeldByOther()) << spelling;
    EXPECT_EQ(second.Holder(), Described(::getpid())) << spelling;
  }
  EXPECT_TRUE(WorkFolderLock(f.other).Acquired()) << "another folder is free";
}

TEST(WorkFolderLock, LettingGoFreesTheFolderAndLeavesNoFile) {
  Folders f;
  {
    const WorkFolderLock held(f.link);
    ASSERT_TRUE(held.Acquired()) << held.Error();
    EXPECT_TRUE(fs::exists(f.lockFile));
  }
  EXPECT_FALSE(fs::exists(f.lockFile));
  EXPECT_TRUE(WorkFolderLock(f.work).Acquired());
}

// A program on another machine holds only the lock file; refused, this one holds nothing
// of the folder either, not even its name on this machine.
TEST(WorkFolderLock, AFolderHeldThroughItsFileAloneIsRefusedWhole) {
  Folders f;
  std::optional<LockFile> elsewhere(std::in_place, f.lockFile);
  ASSERT_TRUE(elsewhere->Acquired()) << elsewhere->Error();
  const WorkFolderLock refused(f.work);
  EXPECT_FALSE(refused.Acquired());
  EXPECT_TRUE(refused.HeldByOther());
  EXPECT_EQ(refused.Holder().pid, ::getpid());
  elsewhere.reset();
  EXPECT_TRUE(WorkFolderLock(f.link).Acquired());
}

TEST(WorkFolderLock, AHolderInAnotherProcessIsNamedAndItsDeathFreesTheFolder) {
  Folders f;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const WorkFolderLock held(f.work);
    const char answer = held.Acquired() ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    ::pause();  // until killed
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  if (answer != 'y') {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    FAIL() << "the child could not take the folder";
  }

  const WorkFolderLock refused(f.link);
  EXPECT_TRUE(refused.HeldByOther());
  EXPECT_EQ(refused.Holder(), Described(child));
  EXPECT_EQ(refused.Holder().program, "platform_tests");
  EXPECT_EQ(ParseLockHolderText(test::ReadFileText(f.lockFile)), Described(child));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(fs::exists(f.lockFile)) << "a killed holder cannot remove its file";
  const WorkFolderLock after(f.work);
  EXPECT_TRUE(after.Acquired()) << after.Error();
  EXPECT_EQ(ParseLockHolderText(test::ReadFileText(f.lockFile)).pid, ::getpid());
}

TEST(WorkFolderLock, WhatIsNoFolderIsNotHeld) {
  Folders f;
  const fs::path file = f.dir.WriteFile("a.plt", "IN;");
  for (const fs::path& path : {f.dir.path() / "missing", file}) {
    const WorkFolderLock lock(path);
    EXPECT_FALSE(lock.Acquired()) << path;
    EXPECT_FALSE(lock.HeldByOther()) << path;
    EXPECT_FALSE(lock.Error().empty()) << path;
  }
}

}  // namespace
}  // namespace jetdesk
