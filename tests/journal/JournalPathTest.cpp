// Where the journal lives.

#include "journal/JournalPath.h"

#include <gtest/gtest.h>

namespace jetdesk {
namespace {

// A non-empty absolute data folder is used as given. Empty or relative values, with or without a
// leading "./", fall back to .local/share under home, and jetdesk/journal.sqlite is appended in
// every case.
TEST(ChooseJournalPathTest, TheUsersDataFolderFromTheEnvironmentOrHome) {
  struct Case {
    const char* name;
    const char* xdgDataHome;
    const char* expected;
  };
  const Case cases[] = {
      {"xdg_set", "/home/ann/data", "/home/ann/data/jetdesk/journal.sqlite"},
      {"xdg_with_trailing_slash", "/home/ann/data/", "/home/ann/data/jetdesk/journal.sqlite"},
      {"xdg_unset", "", "/home/ann/.local/share/jetdesk/journal.sqlite"},
      {"relative_xdg_ignored", "data", "/home/ann/.local/share/jetdesk/journal.sqlite"},
      {"dot_relative_xdg_ignored", "./data", "/home/ann/.local/share/jetdesk/journal.sqlite"},
  };
  for (const Case& c : cases) {
    const JournalLocationInputs inputs{c.xdgDataHome, "/home/ann"};
    // lexically_normal in the comparison absorbs any doubled separator left by a trailing slash.
    EXPECT_EQ(ChooseJournalPath(inputs).lexically_normal(), std::filesystem::path(c.expected))
        << c.name;
  }
}

}  // namespace
}  // namespace jetdesk
