// The events a list model follows: whatever turned one list of rows into another, applying
// them in order gives the second list.

#include "queue/RowEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FollowingModel.h"

namespace jetdesk {
namespace {

// Rows from a text: one letter per row, its id from the letter; an upper-case letter is
// held, a lower-case one waits.
std::vector<QueueRow> RowsOf(const std::string& letters) {
  std::vector<QueueRow> rows;
  for (char letter : letters) {
    const char lower = static_cast<char>(letter | 0x20);
    const EntryStatus status = letter == lower ? EntryStatus::kWaiting : EntryStatus::kHeld;
    rows.push_back({EntryId{static_cast<uint64_t>(lower)}, QueueEntry::New(status, {lower})});
  }
  return rows;
}

TEST(RowEvents, AModelFollowingTheEventsEndsWithTheNewRows) {
  struct Case {
    const char* before;
    const char* after;
    size_t events;  // as few as the change needs
  };
  const Case cases[] = {
      {"", "ab", 2},      {"abc", "abc", 0},  {"abc", "ac", 1},  {"abc", "", 3},
      {"abc", "cab", 1},  {"abc", "bac", 1},  {"abc", "aBc", 1}, {"abc", "Cab", 2},
      {"abcd", "dbe", 4}, {"abc", "bAcd", 3},
  };
  for (const Case& c : cases) {
    std::vector<QueueRow> model = RowsOf(c.before);
    const std::vector<RowEvent> events = RowEventsBetween(model, RowsOf(c.after));
    for (const RowEvent& event : events) test::ApplyCheckedRowEvent(model, event);
    EXPECT_EQ(model, RowsOf(c.after)) << c.before << " -> " << c.after;
    EXPECT_EQ(events.size(), c.events) << c.before << " -> " << c.after;
  }
}

TEST(RowEvents, AChangeNamesTheColumnsThatChanged) {
  std::vector<QueueRow> after = RowsOf("a");
  after[0].entry.copies = 2;
  after[0].entry.startCm = 5.0f;
  const std::vector<RowEvent> events = RowEventsBetween(RowsOf("a"), after);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, RowEventKind::kChanged);
  EXPECT_EQ(events[0].columns, kColumnCopies | kColumnRemark);
  EXPECT_EQ(events[0].entry, after[0].entry);
}

}  // namespace
}  // namespace jetdesk
