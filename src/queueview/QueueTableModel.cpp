#include "queueview/QueueTableModel.h"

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
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  return QString::fromStdString(TextOf(shown_[static_cast<size_t>(index.row())], index.column()));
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

void QueueTableModel::Refresh() {
  std::vector<QueueEntry> rows = queue_.Rows();
  if (rows == shown_) return;
  if (rows.size() != shown_.size()) {
    beginResetModel();
    shown_ = std::move(rows);
    endResetModel();
    return;
  }
  shown_ = std::move(rows);
  Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kQueueColumnCount - 1));
}

}  // namespace jetdesk
