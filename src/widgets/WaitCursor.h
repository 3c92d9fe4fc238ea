#pragma once
// The wait cursor, shown for as long as the object lives and the cursor before it put back
// afterwards, also on an early return.

#include <QGuiApplication>

namespace jetdesk {

class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace jetdesk
