#pragma once
// The queue view: the print queue as a list (status, file, copies, size, remark), and the
// queue's commands for the selected rows, from the toolbar, the menus, the context menu
// and a double-click. The rows are the queue's own; the view only shows them.

#include <QTableView>
#include <memory>
#include <vector>

#include "queue/QueueService.h"
#include "queueview/CPositionDlg.h"
#include "queueview/CostTips.h"
#include "queueview/QueueTableModel.h"

class QMenu;

namespace jetdesk {

class CFileView final : public QTableView {
  Q_OBJECT

 public:
  CFileView(QueueService& service, QWidget* parent = nullptr);

  // Whether this pane carries out `command` (a QueueCommand).
  static bool Handles(int command);
  void Execute(int command);

  // The selection mark: the row last clicked; -1 when nothing is selected.
  int SelectionMark() const;
  // Selects row `row` alone and makes it the selection mark.
  void SelectRow(int row);
  QueueTableModel& Model() { return model_; }
  // The size column's tool tip shows each measured file's cost as `estimate` works it out
  // (on a thread of its own); replaces any earlier estimates.
  void ShowCosts(CostTips::Estimate estimate);
  // The context menu for the selection now; null when none is offered.
  QMenu* BuildContextMenu();

  // "添加打印文件": the open-file dialog, then the chosen files copied into the work
  // directory for the next scan to list.
  void AddPrintFiles();

 Q_SIGNALS:
  // A settings dialog was asked for (32824 or 32784); `printing` tells it a job runs.
  void settingsRequested(int command, bool printing);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Runs `preview` on the selected row with a wait cursor.
  void Preview(void (PrintQueue::*preview)(int));
  void Move(CommandOutcome (PrintQueue::*moveRow)(int));

  QueueService& service_;
  QueueTableModel model_;
  std::unique_ptr<CostTips> costTips_;  // estimates for the size column; null: none
  CPositionDlg positionDialog_;
};

}  // namespace jetdesk
