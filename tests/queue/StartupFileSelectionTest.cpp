/*
 * Tests the start-up selection of leftover plot files. SetUp fills a selection from a temporary
 * folder with four plot files and one text file. Each test then ticks rows by index, double-clicks
 * or deletes. It checks the listed rows, the unticked paths handed back, the files left on disk
 * and whether the dialog closes at once. Rows follow the listed order a.plt, b.plt, c.hpgl, x.prt,
 * so index 2 is c.hpgl and index 4 is one past the last row.
 */
#include "queue/StartupFileSelection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// A work folder with four plot files and one other file, listed by a fresh selection.
class StartupFileSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"x.prt", "b.plt", "notes.txt", "c.hpgl", "a.plt"})
      dir_.WriteFile(name, "IN;");
    // Fill runs after every file is written, so the listing sees all five; notes.txt is never
    // listed.
    selection_.Fill(dir_.path().string());
  }

  std::string PathOf(const char* name) const { return (dir_.path() / name).string(); }
  std::vector<std::string> PathsOf(std::initializer_list<const char*> names) const {
    std::vector<std::string> paths;
    for (const char* name : names) paths.push_back(PathOf(name));
    return paths;
  }
  // Paths of every listed row in row order, ticked or not, to compare with UntickedPaths.
  std::vector<std::string> ListedPaths() const {
    std::vector<std::string> paths;
    for (const StartupFileSelection::Row& row : selection_.Rows()) paths.push_back(row.path);
    return paths;
  }

  TempDir dir_;
  StartupFileSelection selection_;
};

TEST_F(StartupFileSelectionTest, FillListsEachPlotFileOnceUnticked) {
  // Without "*.prt", x.prt is still found by "*.PRT", once.
  const auto expected = PathsOf({"a.plt", "b.plt", "c.hpgl", "x.prt"});
  EXPECT_EQ(ListedPaths(), expected);
  EXPECT_EQ(selection_.UntickedPaths(), expected);
  EXPECT_FALSE(selection_.ClosesAtOnce());

  selection_.SetTicked(0, true);
  selection_.Fill(dir_.path().string());
  EXPECT_EQ(selection_.UntickedPaths(), expected);  // a new fill starts over
}

TEST_F(StartupFileSelectionTest, TickedRowsAreNotHandedBack) {
  selection_.SetTicked(1, true);
  EXPECT_EQ(selection_.UntickedPaths(), PathsOf({"a.plt", "c.hpgl", "x.prt"}));

  selection_.TickAll();
  EXPECT_TRUE(selection_.UntickedPaths().empty());
  selection_.UntickAll();
  EXPECT_EQ(selection_.UntickedPaths(), ListedPaths());
}

TEST_F(StartupFileSelectionTest, DoubleClickTogglesItsRow) {
  // Row 2 is c.hpgl, so the first double-click ticks it and drops it from the unticked paths, and
  // the second unticks it again.
  selection_.DoubleClick(2);
  EXPECT_EQ(selection_.UntickedPaths(), PathsOf({"a.plt", "b.plt", "x.prt"}));
  selection_.DoubleClick(2);
  EXPECT_EQ(selection_.UntickedPaths(), ListedPaths());
}

TEST_F(StartupFileSelectionTest, DoubleClickBesideTheRowsTicksEveryRow) {
  // -1 lies before the rows, 4 is one past the last of the four rows, and 1000 is far beyond them.
  for (int row : {-1, 4, 1000}) {
    selection_.UntickAll();
    selection_.SetTicked(0, true);  // stays ticked: every row is ticked, not toggled
    selection_.DoubleClick(row);
    EXPECT_TRUE(selection_.UntickedPaths().empty()) << "row " << row;
  }
}

TEST_F(StartupFileSelectionTest, DeleteTickedRemovesTheirFilesAndRows) {
  selection_.SetTicked(0, true);
  selection_.SetTicked(2, true);
  fs::remove(PathOf("a.plt"));  // already gone: its row goes all the same

  selection_.DeleteTicked();

  // Rows 0 and 2 (a.plt and c.hpgl) were ticked; the remaining rows keep their order.
  EXPECT_EQ(ListedPaths(), PathsOf({"b.plt", "x.prt"}));
  EXPECT_FALSE(fs::exists(PathOf("c.hpgl")));
  for (const char* kept : {"b.plt", "x.prt", "notes.txt"}) EXPECT_TRUE(fs::exists(PathOf(kept)));
}

TEST_F(StartupFileSelectionTest, DeleteAllRemovesEveryListedFile) {
  selection_.SetTicked(1, true);
  // Only row 1 is ticked, yet every listed row and file goes.
  selection_.DeleteAll();

  EXPECT_TRUE(selection_.Rows().empty());
  EXPECT_FALSE(selection_.ClosesAtOnce());  // the dialog stays open
  for (const char* gone : {"a.plt", "b.plt", "c.hpgl", "x.prt"})
    EXPECT_FALSE(fs::exists(PathOf(gone))) << gone;
  EXPECT_TRUE(fs::exists(PathOf("notes.txt")));
}

TEST(StartupFileSelectionFillTest, NothingToListClosesAtOnceUnlessNoFolderWasGiven) {
  TempDir empty;
  empty.WriteFile("notes.txt", "text");
  // A folder holding only a non-plot file and a folder that does not exist both list nothing and
  // close the dialog at once.
  const std::pair<std::string, bool> cases[] = {
      {empty.path().string(), true},
      {(empty.path() / "missing").string(), true},
      {"", false},  // no work directory: the dialog waits
  };
  for (const auto& [workDirectory, closes] : cases) {
    StartupFileSelection selection;
    selection.Fill(workDirectory);
    EXPECT_TRUE(selection.Rows().empty()) << workDirectory;
    EXPECT_EQ(selection.ClosesAtOnce(), closes) << workDirectory;
  }
}

}  // namespace
}  // namespace jetdesk
