#pragma once
// The jobs of the print history as a table for the "打印记录" dialog: the texts of
// HistoryTable, the reason a job ended as the tool tip of its result, the full path as the
// tool tip of its file.

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <vector>

#include "historyview/HistoryTable.h"

namespace jetdesk {

class HistoryTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit HistoryTableModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Shows `jobs` (newest first, as the journal gives them).
  void SetJobs(std::vector<JobRow> jobs);
  // The job of row `row`; null when out of range.
  const JobRow* JobAt(int row) const;
  // The row of the job numbered `id`; -1 when none shows it.
  int RowOf(int64_t id) const;

 private:
  struct Shown {
    JobRow job;                                          // the journal's record
    std::array<std::string, kHistoryColumnCount> texts;  // its cells
  };
  std::vector<Shown> shown_;  // newest first
};

}  // namespace jetdesk
