/*
 * Holds the journal's rows together with their cell texts, which are built once in SetJobs, and
 * serves them to the view. It supplies the display text per cell, right alignment for number
 * columns, and tool tips on the result and file columns. JobAt and RowOf let the dialog map
 * between view rows and job ids across a reload.
 */
#include "historyview/HistoryTableModel.h"

namespace jetdesk {

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
  // A flat table: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kHistoryColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
  // An out-of-range index gives an empty QVariant instead of reading past shown_.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= kHistoryColumnCount) {
    return {};
  }
  const Shown& shown = shown_[static_cast<size_t>(index.row())];
  const auto column = static_cast<size_t>(index.column());
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(shown.texts[column]);
    case Qt::TextAlignmentRole:
      return int((kHistoryColumns[column].number ? Qt::AlignRight : Qt::AlignLeft) |
                 Qt::AlignVCenter);
    case Qt::ToolTipRole:
      // The result's tool tip appears only when the journal kept a reason.
      if (index.column() == kHistoryResultColumn && !shown.job.reason.empty()) {
        return QString::fromStdString(shown.job.reason);
      }
      // The full path as a tip, so it can still be read when the column's width cuts the cell
      // short.
      if (index.column() == kHistoryFileColumn) return QString::fromStdString(shown.texts[column]);
      return {};
    default:
      return {};
  }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kHistoryColumnCount) return {};
  if (role != Qt::DisplayRole) return {};
  return QString::fromUtf8(kHistoryColumns[static_cast<size_t>(section)].header);
}

void HistoryTableModel::SetJobs(std::vector<JobRow> jobs) {
  // The reset brackets the swap, so attached views read everything again and drop their selection;
  // the dialog's Reload restores the selection by id.
  beginResetModel();
  shown_.clear();
  shown_.reserve(jobs.size());
  for (JobRow& job : jobs) {
    auto texts = HistoryRowTexts(job);
    // The cell texts are formatted here once per job, so data() only looks them up.
    shown_.push_back({std::move(job), std::move(texts)});
  }
  endResetModel();
}

const JobRow* HistoryTableModel::JobAt(int row) const {
  if (row < 0 || row >= rowCount()) return nullptr;
  // Points into shown_ and stays valid only until the next SetJobs.
  return &shown_[static_cast<size_t>(row)].job;
}

int HistoryTableModel::RowOf(int64_t id) const {
  // Linear search that returns the first row with this id.
  for (size_t row = 0; row < shown_.size(); ++row) {
    if (shown_[row].job.id == id) return static_cast<int>(row);
  }
  return -1;
}

}  // namespace jetdesk
