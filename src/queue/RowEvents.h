#pragma once
// What a list model needs to follow the queue: rows inserted, removed, moved and changed,
// each naming its entry by an id that stays with the entry for as long as it is listed.
// Derived by comparing the rows before and after a change, so every way the queue
// changes is announced the same way and a model applying the events in order always ends
// with the queue's rows.

#include <cstdint>
#include <vector>

#include "queue/QueueEntry.h"
#include "raster/EntryId.h"

namespace jetdesk {

// A listed entry with its id.
struct QueueRow {
  EntryId id = EntryId::kNone;  // stable while listed
  QueueEntry entry;             // the entry
  bool operator==(const QueueRow&) const = default;
};

enum class RowEventKind : uint8_t {
  kInserted,  // `entry` now stands at `row`
  kRemoved,   // the entry at `row` is gone
  kMoved,     // the entry at `fromRow` now stands at `row`
  kChanged,   // the columns named by `columns` of the entry at `row` changed
};

// Columns of a changed row (bits of RowEvent::columns).
enum RowColumn : uint8_t {
  kColumnStatus = 1,
  kColumnCopies = 2,
  kColumnSize = 4,
  kColumnRemark = 8,
  kColumnPrintedBefore = 16,  // no column: the row's tool tip
};

struct RowEvent {
  RowEventKind kind = RowEventKind::kChanged;
  EntryId id = EntryId::kNone;  // the entry the event is about
  int row = 0;                  // index once this event is applied (removed: index it had)
  int fromRow = 0;              // moved: index before the move
  uint8_t columns = 0;          // changed: RowColumn bits
  QueueEntry entry;             // the entry after the change (removed: as it was)
  bool operator==(const RowEvent&) const = default;
};

// The events that turn `before` into `after`, in the order to apply them: removals, then
// insertions and moves front to back, then changes. Ids are unique within each list.
std::vector<RowEvent> RowEventsBetween(const std::vector<QueueRow>& before,
                                       const std::vector<QueueRow>& after);

// Applies `event` to `rows`, a copy of the queue that has taken every earlier event: what
// a follower of the queue (the window's model, the web page's feed) keeps.
void ApplyRowEvent(std::vector<QueueRow>& rows, const RowEvent& event);

}  // namespace jetdesk
