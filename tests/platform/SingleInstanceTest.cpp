// One copy per machine: a second holder is refused and told who holds the name, which is
// free again when the holder goes, also when its process is killed outright.

#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace jetdesk {
namespace {

std::string UniqueName() {
  return "jetdesk-test-" + std::to_string(::getpid());
}

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstGoes) {
  const std::string name = UniqueName();
  {
    SingleInstance first(name);
    ASSERT_TRUE(first.Acquired()) << first.Error();
    SingleInstance second(name);
    EXPECT_FALSE(second.Acquired());
    EXPECT_TRUE(second.HeldByOther());
    EXPECT_EQ(second.Error(), "another copy is running");
    EXPECT_EQ(second.Holder().pid, ::getpid());
  }
  SingleInstance again(name);
  EXPECT_TRUE(again.Acquired()) << again.Error();
}

TEST(SingleInstance, KilledHolderLeavesNoStaleLock) {
  const std::string name = UniqueName() + "-killed";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SingleInstance held(name);
    const char answer = held.Acquired() ? 'y' : 'n';
    (void)!::write(ready[1], &answer, 1);
    ::pause();  // until killed
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  const SingleInstance refused(name);
  EXPECT_FALSE(refused.Acquired());
  EXPECT_EQ(refused.Holder(), DescribeProcess(child, ::getuid()));

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(SingleInstance(name).Acquired());
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace jetdesk
