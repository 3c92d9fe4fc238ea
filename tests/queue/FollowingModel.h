#pragma once
// A list model as a window keeps one: it follows the queue by its row events alone.

#include <gtest/gtest.h>

#include <vector>

#include "queue/RowEvents.h"

namespace jetdesk::test {

// Applies `event` to `model`, checking that the event names the row it addresses.
inline void ApplyRowEvent(std::vector<QueueRow>& model, const RowEvent& event) {
  const auto at = [&model](int row) { return model.begin() + row; };
  switch (event.kind) {
    case RowEventKind::kInserted:
      ASSERT_LE(event.row, static_cast<int>(model.size()));
      model.insert(at(event.row), {event.id, event.entry});
      return;
    case RowEventKind::kRemoved:
      ASSERT_LT(event.row, static_cast<int>(model.size()));
      ASSERT_EQ(model[static_cast<size_t>(event.row)].id, event.id);
      model.erase(at(event.row));
      return;
    case RowEventKind::kMoved: {
      ASSERT_LT(event.fromRow, static_cast<int>(model.size()));
      ASSERT_EQ(model[static_cast<size_t>(event.fromRow)].id, event.id);
      const QueueRow moved = model[static_cast<size_t>(event.fromRow)];
      model.erase(at(event.fromRow));
      model.insert(at(event.row), moved);
      return;
    }
    case RowEventKind::kChanged:
      ASSERT_LT(event.row, static_cast<int>(model.size()));
      ASSERT_EQ(model[static_cast<size_t>(event.row)].id, event.id);
      model[static_cast<size_t>(event.row)].entry = event.entry;
      return;
  }
}

}  // namespace jetdesk::test
