/*
 * Turns two snapshots of the queue's rows into the edits that lead from one to the other. Each
 * edit is replayed on a working copy with ApplyRowEvent, so every event's indices hold for the
 * rows as the earlier events leave them. Removals come first, then insertions and moves, then
 * column changes.
 */
#include "queue/RowEvents.h"

#include <algorithm>

namespace jetdesk {
namespace {

int IndexOf(const std::vector<QueueRow>& rows, EntryId id) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

uint8_t ChangedColumns(const QueueEntry& was, const QueueEntry& now) {
  uint8_t columns = 0;
  if (was.status != now.status) columns |= kColumnStatus;
  if (was.copies != now.copies) columns |= kColumnCopies;
  if (was.size != now.size) columns |= kColumnSize;
  if (was.startCm != now.startCm) columns |= kColumnRemark;
  if (was.printedBeforeMs != now.printedBeforeMs) columns |= kColumnPrintedBefore;
  return columns;
}

}  // namespace

std::vector<RowEvent> RowEventsBetween(const std::vector<QueueRow>& before,
                                       const std::vector<QueueRow>& after) {
  std::vector<RowEvent> events;
  // The model's rows as the events so far leave them.
  std::vector<QueueRow> model = before;
  // Removing from the back keeps the indices of rows not yet visited valid, so each event's row is
  // its index at that moment: before A,B,C and after B gives C at 2, then A at 0.
  for (int i = static_cast<int>(model.size()) - 1; i >= 0; --i) {
    const QueueRow& row = model[static_cast<size_t>(i)];
    if (IndexOf(after, row.id) >= 0) continue;
    events.push_back({RowEventKind::kRemoved, row.id, i, i, 0, row.entry});
    ApplyRowEvent(model, events.back());
  }
  for (size_t i = 0; i < after.size(); ++i) {
    const QueueRow& row = after[i];
    const int at = static_cast<int>(i);
    const int found = IndexOf(model, row.id);
    // Rows in front of `at` already match `after` and ids are unique, so a found row always lies
    // further back.
    if (found == at) continue;
    if (found < 0) {
      events.push_back({RowEventKind::kInserted, row.id, at, at, 0, row.entry});
      ApplyRowEvent(model, events.back());
      continue;
    }
    // For model A,B,C and after C,A,B, C moves from 2 to 0, after which A and B already stand in
    // place.
    events.push_back({RowEventKind::kMoved, row.id, at, found, 0, row.entry});
    ApplyRowEvent(model, events.back());
  }
  for (size_t i = 0; i < after.size(); ++i) {
    // The model now lists after's ids in after's order, so index i is valid; kept rows still carry
    // their earlier entries, inserted ones the new ones.
    const uint8_t columns = ChangedColumns(model[i].entry, after[i].entry);
    if (columns == 0) continue;
    const int at = static_cast<int>(i);
    events.push_back({RowEventKind::kChanged, after[i].id, at, at, columns, after[i].entry});
  }
  return events;
}

void ApplyRowEvent(std::vector<QueueRow>& rows, const RowEvent& event) {
  const auto at = [&rows](int row) { return rows.begin() + row; };
  switch (event.kind) {
    case RowEventKind::kInserted:
      rows.insert(at(event.row), QueueRow{event.id, event.entry});
      return;
    case RowEventKind::kRemoved:
      rows.erase(at(event.row));
      return;
    case RowEventKind::kMoved: {
      // Copied before the erase, which would invalidate a reference; the insert index counts in
      // the shortened list.
      const QueueRow moved = rows[static_cast<size_t>(event.fromRow)];
      rows.erase(at(event.fromRow));
      rows.insert(at(event.row), moved);
      return;
    }
    case RowEventKind::kChanged:
      rows[static_cast<size_t>(event.row)].entry = event.entry;
      return;
  }
}

}  // namespace jetdesk
