#pragma once
// A list model as a window keeps one: it follows the queue by its row events alone.

#include <gtest/gtest.h>

#include <vector>

#include "queue/RowEvents.h"

namespace jetdesk::test {

// Applies `event` to `model`, checking first that the event names the row it addresses.
inline void ApplyCheckedRowEvent(std::vector<QueueRow>& model, const RowEvent& event) {
  const auto size = static_cast<int>(model.size());
  if (event.kind == RowEventKind::kInserted) {
    ASSERT_LE(event.row, size);
  } else {
    const int addressed = event.kind == RowEventKind::kMoved ? event.fromRow : event.row;
    ASSERT_LT(addressed, size);
    ASSERT_EQ(model[static_cast<size_t>(addressed)].id, event.id);
  }
  ApplyRowEvent(model, event);
}

}  // namespace jetdesk::test
