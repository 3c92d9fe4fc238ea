/*
 * Shows the print queue as a Qt table and carries out the queue's commands on it. The rows come
 * from a QueueTableModel over the service. Each command, from the menus, the context menu or a
 * double-click, goes through Execute, which reads the selection mark, calls the matching
 * PrintQueue operation and passes its outcome to ShowRefusal. Move commands then select the row
 * the outcome names, and previews run under a wait cursor. The view owns the cost tips and lends
 * them to the model, and Add files hands the paths chosen in a file dialog to the service.
 */
#include "queueview/CFileView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QScopedPointer>

#include "queue/QueueCommands.h"
#include "widgets/WaitCursor.h"

namespace jetdesk {
namespace {

// The open-file dialog's filter of "添加打印文件". Qt separates patterns by blanks only, so
// the list is written without the semicolons a Windows filter has.
constexpr const char* kPlotFileFilter =
    "打印文件(*.plt *.hpg *.pla *.hpgl *.PRT *.pmd *.0** *.spl *.dxf *.DXF *.Dxf)";

}  // namespace

CFileView::CFileView(QueueService& service, QWidget* parent)
    : QTableView(parent), service_(service), model_(service), positionDialog_(this) {
  setObjectName("CFileView");
  setModel(&model_);
  // Widths come from kQueueColumns, one entry for each of the model's kQueueColumnCount columns.
  for (int column = 0; column < kQueueColumnCount; ++column) {
    setColumnWidth(column, kQueueColumns[column].width);
  }
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  verticalHeader()->hide();
  setShowGrid(true);
  // Whole rows are selected and several at once, because Delete acts on every selected row.
  // Nothing is editable, since the rows belong to the queue.
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
}

// These are the same sixteen commands that Execute's switch acts on; a command added to one list
// belongs in the other.
bool CFileView::Handles(int command) {
  switch (command) {
    case kCommandPrint:
    case kCommandCancel:
    case kCommandDelete:
    case kCommandDrawingView:
    case kCommandPrintPreview:
    case kCommandSegmentedView:
    case kCommandOutputView:
    case kCommandMoveUp:
    case kCommandMoveDown:
    case kCommandPriority:
    case kCommandAddCopy:
    case kCommandRemoveCopy:
    case kCommandPrintFromPosition:
    case kCommandAddFiles:
    case kCommandUserSettings:
    case kCommandFactorySettings:
      return true;
    default:
      return false;
  }
}

void CFileView::ShowCosts(CostTips::Estimate estimate) {
  // The model lets go of the old tips first, which disconnects it from them. The assignment below
  // destroys the old CostTips, and the model must not keep pointing at it.
  model_.SetCostTips(nullptr);
  costTips_ =
      std::make_unique<CostTips>([this] { return service_.Settings(); }, std::move(estimate));
  // Handing the tips over also asks for the cost of every row now shown.
  model_.SetCostTips(costTips_.get());
}

int CFileView::SelectionMark() const {
  const QModelIndex mark = currentIndex();
  // A current row counts only while it is also selected. Ctrl-clicking the current row to deselect
  // it leaves the index in place but makes the mark -1.
  if (!mark.isValid() || !selectionModel()->isRowSelected(mark.row(), QModelIndex())) return -1;
  return mark.row();
}

void CFileView::SelectRow(int row) {
  // A row outside the list, such as -1, changes nothing, so the current selection stays.
  if (row < 0 || row >= model_.rowCount()) return;
  selectionModel()->setCurrentIndex(
      model_.index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CFileView::Execute(int command) {
  PrintQueue& queue = service_.queue;
  // The mark is read once and passed on as is, -1 included. The queue's answer comes back as an
  // outcome that ShowRefusal shows.
  const int mark = SelectionMark();
  switch (command) {
    case kCommandPrint:
      queue.ShowRefusal(queue.Print(mark));
      break;
    case kCommandCancel:
      queue.ShowRefusal(queue.Cancel(mark));
      break;
    case kCommandDelete: {
      std::vector<int> rows;
      // Delete takes every selected row, not just the mark. selectedRows comes in selection order,
      // so sorting hands Delete the rows in ascending order: rows clicked as 5, 2, 7 become 2, 5,
      // 7.
      for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
      std::sort(rows.begin(), rows.end());
      queue.ShowRefusal(queue.Delete(rows));
      break;
    }
    case kCommandDrawingView:
      Preview(&PrintQueue::ShowDrawing);
      break;
    case kCommandPrintPreview:
      Preview(&PrintQueue::ShowPrintPreview);
      break;
    case kCommandSegmentedView:
      Preview(&PrintQueue::ShowSegmented);
      break;
    case kCommandOutputView:
      Preview(&PrintQueue::ShowOutput);
      break;
    case kCommandMoveUp:
      Move(&PrintQueue::MoveUp);
      return;
    case kCommandMoveDown:
      Move(&PrintQueue::MoveDown);
      return;
    case kCommandPriority:
      Move(&PrintQueue::Priority);
      return;
    case kCommandAddCopy:
      queue.ShowRefusal(queue.AddCopy(mark));
      break;
    case kCommandRemoveCopy:
      queue.ShowRefusal(queue.RemoveCopy(mark));
      break;
    case kCommandPrintFromPosition:
      queue.ShowRefusal(queue.PrintFromPosition(mark, positionDialog_));
      break;
    case kCommandAddFiles:
      AddPrintFiles();
      break;
    case kCommandUserSettings:
    case kCommandFactorySettings:
      // The dialog is told whether a job has been handed over, so it knows that one is running.
      Q_EMIT settingsRequested(command, service_.JobHandedOver());
      break;
    default:
      return;
  }
}

void CFileView::Preview(void (PrintQueue::*preview)(int)) {
  const int mark = SelectionMark();
  // Without a selected row there is nothing to show, and no wait cursor appears.
  if (mark < 0) return;
  WaitCursor wait;
  (service_.queue.*preview)(mark);
}

void CFileView::Move(CommandOutcome (PrintQueue::*moveRow)(int)) {
  const int mark = SelectionMark();
  if (mark < 0) return;
  // The move runs on the mark and its refusal, if any, is shown. SelectRow then follows the entry
  // to outcome.row. A row outside the list leaves the selection as it was.
  const CommandOutcome outcome = (service_.queue.*moveRow)(mark);
  service_.queue.ShowRefusal(outcome);
  SelectRow(outcome.row);
}

QMenu* CFileView::BuildContextMenu() {
  QueueSelection selection;
  selection.row = SelectionMark();
  selection.rowCount = model_.rowCount();
  const std::vector<QueueEntry> rows = service_.queue.Rows();
  // The bounds check covers a mark of -1 and a mark beyond the queue's own copy of the rows; both
  // count as not printing.
  selection.printing = selection.row >= 0 && selection.row < static_cast<int>(rows.size()) &&
                       rows[static_cast<size_t>(selection.row)].status == EntryStatus::kPrinting;
  selection.jobInProgress = service_.JobRunning();
  // ContextMenuShown decides whether any menu appears, and ContextMenuEnabled decides per item.
  if (!ContextMenuShown(selection)) return nullptr;
  auto* menu = new QMenu(QString::fromUtf8(kQueueContextMenuTitle), this);
  menu->setObjectName("130");
  for (const MenuItem& item : kQueueContextMenu) {
    // Entries with command 0 are separators.
    if (item.command == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromUtf8(item.text));
    // The command id rides on the action, so contextMenuEvent can run whichever action was chosen.
    action->setData(item.command);
    action->setEnabled(ContextMenuEnabled(item.command, selection));
  }
  return menu;
}

void CFileView::contextMenuEvent(QContextMenuEvent* event) {
  // The caller owns the returned menu. QScopedPointer deletes it after exec, so menus do not pile
  // up as children of the view.
  QScopedPointer<QMenu> menu(BuildContextMenu());
  if (!menu) return;
  const QAction* chosen = menu->exec(event->globalPos());
  if (chosen != nullptr) Execute(chosen->data().toInt());
}

void CFileView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The selected entry is shown first; then the list handles the double-click as usual.
  Execute(kCommandDrawingView);
  // Execute runs even on an empty part of the list; Preview then returns because there is no mark.
  QTableView::mouseDoubleClickEvent(event);
}

void CFileView::AddPrintFiles() {
  // Cancelling gives an empty list, and the service is still called with no sources. toStdString
  // gives UTF-8, the encoding the work directory's paths use.
  const QStringList chosen = QFileDialog::getOpenFileNames(nullptr, QString(), QString(),
                                                           QString::fromUtf8(kPlotFileFilter));
  std::vector<std::string> sources;
  for (const QString& path : chosen) sources.push_back(path.toStdString());
  service_.AddPrintFiles(sources);
}

}  // namespace jetdesk
