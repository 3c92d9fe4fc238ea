// The lock file of a shared folder: one holder at a time, named by the text it wrote; a
// file left behind by a holder that died is taken over; a holder letting go leaves none.

#include "platform/LockFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// What a print service on another machine leaves in the shared folder.
constexpr std::string_view kOtherMachinesText =
    "program=Jetdesk\npid=812\nuser=a-rather-long-user-name\nhost=plotter-pc\n";
const LockHolder kOtherMachinesHolder{"Jetdesk", 812, "a-rather-long-user-name", "plotter-pc"};

LockHolder ThisProcessSeenHere() {
  LockHolder self = DescribeThisProcess();
  self.host.clear();
  return self;
}

TEST(LockFile, OneHolderAtATimeNamedByItsText) {
  test::TempDir dir;
  const std::filesystem::path path = dir.path() / "folder.lock";
  {
    LockFile first(path);
    ASSERT_TRUE(first.Acquired()) << first.Error();
    LockFile second(path);
    EXPECT_FALSE(second.Acquired());
    EXPECT_TRUE(second.HeldByOther());
    EXPECT_EQ(second.Holder(), ThisProcessSeenHere());
  }
  EXPECT_FALSE(std::filesystem::exists(path)) << "a holder letting go leaves no file";
  EXPECT_TRUE(LockFile(path).Acquired());
}

TEST(LockFile, AHolderOnAnotherMachineIsNamedAndItsTextKept) {
  test::TempDir dir;
  const std::filesystem::path path = dir.WriteFile("folder.lock", kOtherMachinesText);
  // The other machine's lock, as the file server keeps it for that client.
  const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);

  const LockFile here(path);
  EXPECT_FALSE(here.Acquired());
  EXPECT_TRUE(here.HeldByOther());
  EXPECT_EQ(here.Holder(), kOtherMachinesHolder);
  EXPECT_EQ(test::ReadFileText(path), kOtherMachinesText);
  ::close(other);
}

TEST(LockFile, AFileLeftByAHolderThatDiedIsTakenOver) {
  test::TempDir dir;
  const std::filesystem::path path = dir.WriteFile("folder.lock", kOtherMachinesText);
  const LockFile lock(path);
  ASSERT_TRUE(lock.Acquired()) << lock.Error();
  // Replaced whole: nothing of the longer old text is left behind the new one.
  EXPECT_EQ(test::ReadFileText(path), LockHolderText(DescribeThisProcess()));
}

}  // namespace
}  // namespace jetdesk
