// The context menu's enabling for the selections a user meets.

#include "queue/QueueCommands.h"

#include <gtest/gtest.h>

#include <set>

namespace jetdesk {
namespace {

// One row of the enabling table: a case name for failure traces, the selection the menu is opened
// on, and the command ids expected to be greyed.
struct EnablingCase {
  const char* name;
  QueueSelection selection;
  std::set<int> disabled;  // every other item of the menu is enabled
};

TEST(QueueCommands, ContextMenuEnablingFollowsTheSelection) {
  const EnablingCase cases[] = {
      {"held, middle row", {1, 3, false, false}, {}},
      {"held, first row", {0, 3, false, true}, {kCommandMoveUp}},
      {"waiting, last row", {2, 3, false, false}, {kCommandMoveDown}},
      {"only row", {0, 1, false, false}, {kCommandMoveUp, kCommandMoveDown}},
      {"printing, job under way",
       {1, 3, true, true},
       {kCommandPrint, kCommandMoveUp, kCommandMoveDown, kCommandPriority, kCommandDelete}},
      {"printing, job not yet under way",
       {0, 3, true, false},
       {kCommandPrint, kCommandMoveUp, kCommandMoveDown, kCommandPriority}},
  };
  for (const EnablingCase& c : cases) {
    // Tags every failure raised inside this loop pass with the case's name, so a mismatch shows
    // which selection it came from.
    SCOPED_TRACE(c.name);
    // Stops the test at the first selection that hides the menu, since enabling is only compared
    // for a menu that is shown.
    ASSERT_TRUE(ContextMenuShown(c.selection));
    for (const MenuItem& item : kQueueContextMenu) {
      // Items whose command is 0 are skipped, so only items that carry a command are compared.
      if (item.command == 0) continue;
      // An item must be enabled exactly when its command is absent from the case's disabled set;
      // the item's text is streamed to name it on failure.
      EXPECT_EQ(ContextMenuEnabled(item.command, c.selection), c.disabled.count(item.command) == 0)
          << item.text;
    }
  }
}

TEST(QueueCommands, NoContextMenuWithoutASelection) {
  // Neither a selection at -1 nor one over zero rows opens the menu.
  EXPECT_FALSE(ContextMenuShown({-1, 3, false, false}));
  EXPECT_FALSE(ContextMenuShown({0, 0, false, false}));
}

}  // namespace
}  // namespace jetdesk
