#pragma once
// The queue's commands by their ids, the context menu that offers them, and which of its
// items are enabled for a selection. Every view (a window, a test) asks here instead of
// deciding for itself.

#include <span>

#include "queue/QueueEntry.h"

namespace jetdesk {

// Command ids of the queue: toolbar, main menu and context menu send these.
enum QueueCommand : int {
  kCommandPrint = 32771,              // mark the selected entry for printing
  kCommandCancel = 32772,             // cancel printing
  kCommandDelete = 32814,             // delete the selected entries and their files
  kCommandDrawingView = 32773,        // the selected file as drawn
  kCommandPrintPreview = 32816,       // the selected file as it will print
  kCommandSegmentedView = 32774,      // the job drawing cut into bands
  kCommandOutputView = 32775,         // the job drawing as output
  kCommandMoveUp = 32776,             // one row up
  kCommandMoveDown = 32777,           // one row down
  kCommandPriority = 32827,           // to the top
  kCommandAddCopy = 32785,            // copies + 1
  kCommandRemoveCopy = 32786,         // copies - 1
  kCommandPrintFromPosition = 32828,  // print from a start position
  kCommandAddFiles = 57601,           // copy plot files into the work directory
  kCommandUserSettings = 32824,       // the quick settings dialog
  kCommandFactorySettings = 32784,    // the settings dialog
};

// One item of a menu; command 0 is a separator.
struct MenuItem {
  int command;       // QueueCommand, or 0 for a separator
  const char* text;  // the item's text with its mnemonic
};

// The context menu "(&O)打印操作", in order.
inline constexpr const char* kQueueContextMenuTitle = "(&O)打印操作";
inline constexpr MenuItem kQueueContextMenu[] = {
    {kCommandPrint, "打印(&P)"},
    {kCommandCancel, "取消打印(&B)"},
    {kCommandDelete, "删除(&E)"},
    {0, ""},
    {kCommandDrawingView, "原始图显示(&W)"},
    {kCommandPrintPreview, "打印预览(&O)"},
    {kCommandSegmentedView, "分段图预览(&S) "},
    {kCommandOutputView, "输出预览(&F) "},
    {0, ""},
    {kCommandMoveUp, "文件上移(&U)"},
    {kCommandMoveDown, "文件下移(&D)"},
    {kCommandPriority, "优先打印(&F)"},
    {0, ""},
    {kCommandAddCopy, "增加打印次数(&A)"},
    {kCommandRemoveCopy, "减少打印次数(&S)"},
};

// What the context menu's enabling depends on.
struct QueueSelection {
  int row = -1;                // the selection mark; -1: nothing selected
  int rowCount = 0;            // rows in the queue
  bool printing = false;       // the selected entry's status is "打印中"
  bool jobInProgress = false;  // the print thread runs a job
};

// Whether a right-click opens the context menu at all: only with a selection.
bool ContextMenuShown(const QueueSelection& selection);
// Whether the context menu offers `command` enabled for `selection`. Items the rules do
// not name stay enabled, as the menu is built.
bool ContextMenuEnabled(int command, const QueueSelection& selection);

// Whether "从指定位置打印" may give an entry of `status` a start position: only a held
// one (a waiting or printing entry must be stopped first).
bool StartPositionAllowed(EntryStatus status);

}  // namespace jetdesk
