// A lock's holder as a person reads it (program, process, user) and as a lock file
// carries it to another machine.

#include "platform/LockHolder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

namespace jetdesk {
namespace {

std::string MyUserName() {
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? entry->pw_name : std::to_string(::getuid());
}

TEST(LockHolder, ThisProcessIsNamedByItsProgramProcessUserAndMachine) {
  const LockHolder self = DescribeThisProcess();
  EXPECT_EQ(self.program, "platform_tests");
  EXPECT_EQ(self.pid, ::getpid());
  EXPECT_EQ(self.user, MyUserName());
  EXPECT_EQ(self.host, ThisHostName());
  EXPECT_FALSE(self.host.empty());
}

TEST(LockHolder, AnAccountWithoutANameIsItsNumber) {
  EXPECT_EQ(DescribeProcess(::getpid(), 3999999999U).user, "3999999999");
}

TEST(LockHolder, TextCarriesTheHolderToAnotherMachine) {
  const LockHolder there{"jetdesk-cli", 4711, "cutter", "plotter-pc"};
  EXPECT_EQ(LockHolderText(there), "program=jetdesk-cli\npid=4711\nuser=cutter\nhost=plotter-pc\n");
  EXPECT_EQ(ParseLockHolderText(LockHolderText(there)), there);
  // Read back on the machine that wrote it, it names this machine.
  LockHolder here = there;
  here.host = ThisHostName();
  EXPECT_EQ(ParseLockHolderText(LockHolderText(here)).host, "");
}

TEST(LockHolder, TextThatDoesNotParseLeavesItsFieldsUnknown) {
  struct Case {
    const char* text;     // the lock file's content
    LockHolder expected;  // what is read from it
  };
  const Case cases[] = {
      {"", {}},
      {"program=Jetdesk", {"Jetdesk", 0, "", ""}},
      {"pid=12x\nuser=ann\n", {"", 0, "ann", ""}},
      {"pid=-3\n", {}},
      {"pid=99999999999999999999\n", {}},
      {"garbage\nprogram=a=b\nother=1\n", {"a=b", 0, "", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLockHolderText(c.text), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace jetdesk
