/*
 * A Qt table model over shown_, a copy of the queue's listing. The copy is taken at construction
 * and kept in step by applying each of the service's row events as it arrives, wrapped in the
 * matching begin and end calls so that views update. Cell texts come from ColumnText. Tool tips
 * show when the file was printed before, in the file column, or an estimate from the CostTips set
 * by SetCostTips, in the size column. Inserted and changed rows ask the tips for their cost at
 * once, and CostKnown refreshes the size cell when an estimate arrives.
 */
#include "queueview/QueueTableModel.h"

#include "queue/EntryTexts.h"
#include "queueview/CostTips.h"

namespace jetdesk {
namespace {

std::string TextOf(const QueueEntry& entry, int column) {
  return ColumnText(entry, static_cast<EntryColumn>(column));
}

}  // namespace

QueueTableModel::QueueTableModel(QueueService& service, QObject* parent)
    : QAbstractTableModel(parent), service_(service), shown_(service.queue.Listing()) {
  // The rows change on this thread (the service's), so each event is applied as it comes
  // and a command's caller sees its result at once.
  service.AddObserver(*this);
}

QueueTableModel::~QueueTableModel() {
  // The model stops observing, so the service does not send events to a destroyed model.
  service_.RemoveObserver(*this);
}

int QueueTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int QueueTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kQueueColumnCount;
}

QVariant QueueTableModel::data(const QModelIndex& index, int role) const {
  // An out-of-range row returns an empty QVariant.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  const QueueEntry& entry = shown_[static_cast<size_t>(index.row())].entry;
  // When neither column has a tool tip of its own, the cell's text serves as the tool tip.
  if (role == Qt::ToolTipRole) {
    if (index.column() == kQueueFileColumn && entry.printedBeforeMs) {
      return QString::fromStdString(PrintedBeforeText(entry.printedBeforeMs));
    }
    if (index.column() == kQueueSizeColumn && costTips_ != nullptr) {
      const QString cost = costTips_->TipFor(entry);
      // An empty tip, for a file not measured, gone or being printed, also falls back to the cell
      // text.
      if (!cost.isEmpty()) return cost;
    }
  } else if (role != Qt::DisplayRole) {
    return {};
  }
  return QString::fromStdString(TextOf(entry, index.column()));
}

QVariant QueueTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kQueueColumnCount) return {};
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  return QString::fromUtf8(kQueueColumns[section].header);
}

std::string QueueTableModel::PathOf(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return shown_[static_cast<size_t>(row)].entry.path;
}

int QueueTableModel::RowOf(const std::string& path) const {
  for (size_t row = 0; row < shown_.size(); ++row) {
    // The search returns the first row holding that path, or -1. If two rows share a path, only
    // the first is found.
    if (shown_[row].entry.path == path) return static_cast<int>(row);
  }
  return -1;
}

void QueueTableModel::SetCostTips(CostTips* tips) {
  // The old tips are disconnected, so their tipReady no longer reaches this model.
  if (costTips_ != nullptr) disconnect(costTips_, nullptr, this, nullptr);
  costTips_ = tips;
  if (tips != nullptr) {
    connect(tips, &CostTips::tipReady, this, &QueueTableModel::CostKnown);
    // Estimates are asked for every shown row at once, not only when a tool tip is hovered.
    AskForCosts();
  }
}

void QueueTableModel::AskForCosts() {
  for (const QueueRow& row : shown_) AskForCost(row.entry);
}

void QueueTableModel::AskForCost(const QueueEntry& entry) {
  // TipFor's text is dropped; the call is made only to start the estimate.
  if (costTips_ != nullptr) costTips_->TipFor(entry);
}

void QueueTableModel::CostKnown(const QString& path) {
  const int row = RowOf(path.toStdString());
  if (row < 0) return;
  const QModelIndex cell = index(row, kQueueSizeColumn);
  // Only the tool tip changed, so only that role of that one cell is reported.
  Q_EMIT dataChanged(cell, cell, {Qt::ToolTipRole});
}

void QueueTableModel::RowChanged(const RowEvent& event) {
  switch (event.kind) {
    case RowEventKind::kInserted:
      beginInsertRows({}, event.row, event.row);
      ApplyRowEvent(shown_, event);
      endInsertRows();
      AskForCost(event.entry);
      return;
    case RowEventKind::kRemoved:
      beginRemoveRows({}, event.row, event.row);
      ApplyRowEvent(shown_, event);
      endRemoveRows();
      return;
    case RowEventKind::kMoved: {
      // Qt refuses a move onto the row's own place, so there is nothing to announce.
      if (event.fromRow == event.row) return;
      // Qt names the place before which the row lands, counted before the move.
      const int before = event.row > event.fromRow ? event.row + 1 : event.row;
      beginMoveRows({}, event.fromRow, event.fromRow, {}, before);
      ApplyRowEvent(shown_, event);
      endMoveRows();
      return;
    }
    case RowEventKind::kChanged:
      ApplyRowEvent(shown_, event);
      Q_EMIT dataChanged(index(event.row, 0), index(event.row, kQueueColumnCount - 1));
      // A changed entry may have a new size or start position. Either one gives a new cost key,
      // and so a new estimate is asked for.
      AskForCost(event.entry);
      return;
  }
}

}  // namespace jetdesk
