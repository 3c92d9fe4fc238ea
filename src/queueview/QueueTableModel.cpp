#include "queueview/QueueTableModel.h"

#include "queueview/CostTips.h"

namespace jetdesk {
namespace {

const std::string& TextOf(const QueueEntry& entry, int column) {
  switch (column) {
    case 0:
      return entry.status;
    case 1:
      return entry.path;
    case 2:
      return entry.copies;
    case 3:
      return entry.size;
    default:
      return entry.remark;
  }
}

}  // namespace

QueueTableModel::QueueTableModel(PrintQueue& queue, QObject* parent)
    : QAbstractTableModel(parent), queue_(queue), shown_(queue.Rows()) {}

int QueueTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int QueueTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kQueueColumnCount;
}

QVariant QueueTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
  const QueueEntry& entry = shown_[static_cast<size_t>(index.row())];
  if (role == Qt::ToolTipRole) {
    if (index.column() == kQueueFileColumn && !entry.printedBefore.empty()) {
      return QString::fromStdString(entry.printedBefore);
    }
    if (index.column() == kQueueSizeColumn && costTips_ != nullptr) {
      const QString cost = costTips_->TipFor(entry);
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
  return shown_[static_cast<size_t>(row)].path;
}

int QueueTableModel::RowOf(const std::string& path) const {
  for (size_t row = 0; row < shown_.size(); ++row) {
    if (shown_[row].path == path) return static_cast<int>(row);
  }
  return -1;
}

void QueueTableModel::SetCostTips(CostTips* tips) {
  if (costTips_ != nullptr) disconnect(costTips_, nullptr, this, nullptr);
  costTips_ = tips;
  if (tips != nullptr) {
    connect(tips, &CostTips::tipReady, this, &QueueTableModel::CostKnown);
    AskForCosts();
  }
}

void QueueTableModel::AskForCosts() {
  if (costTips_ == nullptr) return;
  for (const QueueEntry& entry : shown_) costTips_->TipFor(entry);
}

void QueueTableModel::CostKnown(const QString& path) {
  const int row = RowOf(path.toStdString());
  if (row < 0) return;
  const QModelIndex cell = index(row, kQueueSizeColumn);
  Q_EMIT dataChanged(cell, cell, {Qt::ToolTipRole});
}

void QueueTableModel::Refresh() {
  std::vector<QueueEntry> rows = queue_.Rows();
  if (rows == shown_) return;
  if (rows.size() != shown_.size()) {
    beginResetModel();
    shown_ = std::move(rows);
    endResetModel();
  } else {
    shown_ = std::move(rows);
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kQueueColumnCount - 1));
  }
  AskForCosts();
}

}  // namespace jetdesk
