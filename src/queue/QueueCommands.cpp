#include "queue/QueueCommands.h"

namespace jetdesk {

bool ContextMenuShown(const QueueSelection& selection) {
  return selection.row >= 0 && selection.row < selection.rowCount;
}

bool ContextMenuEnabled(int command, const QueueSelection& selection) {
  if (!selection.printing) {
    // Moves are not offered where they would leave the list.
    if (command == kCommandMoveUp) return selection.row > 0;
    if (command == kCommandMoveDown) return selection.row < selection.rowCount - 1;
    return true;
  }
  switch (command) {
    case kCommandPrint:
    case kCommandMoveUp:
    case kCommandMoveDown:
    case kCommandPriority:
      return false;
    case kCommandDelete:
      // The printing file cannot go while the print thread still reads it.
      return !selection.jobInProgress;
    default:
      return true;
  }
}

bool StartPositionAllowed(EntryStatus status) {
  return status == EntryStatus::kHeld;
}

}  // namespace jetdesk
