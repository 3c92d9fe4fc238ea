#pragma once
// The print queue's rows as a table for the list view. The rows belong to the queue; this
// holds the texts last read from it, and reads them again when told the queue changed.
// Tool tips: the file's column tells when its content printed before; the size column
// gives a measured file's cost estimate (with CostTips); other cells repeat their text.

#include <QAbstractTableModel>
#include <vector>

#include "queue/PrintQueue.h"

namespace jetdesk {

class CostTips;

// The list's columns, left to right.
struct QueueColumn {
  const char* header;  // header text
  int width;           // initial width, px
};
inline constexpr QueueColumn kQueueColumns[] = {
    {"是否打印", 100}, {"文件全名", 300}, {"打印份数", 80}, {"尺寸", 300}, {"备注", 150},
};
inline constexpr int kQueueColumnCount = 5;
// Columns with tool tips of their own.
inline constexpr int kQueueFileColumn = 1;
inline constexpr int kQueueSizeColumn = 3;

class QueueTableModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  QueueTableModel(PrintQueue& queue, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The full path of row `row`; empty when out of range.
  std::string PathOf(int row) const;
  // The row listing `path`; -1 when none does.
  int RowOf(const std::string& path) const;
  // Cost estimates for the size column from `tips` (kept by the caller; null: none); the
  // measured rows' estimates are asked for at once.
  void SetCostTips(CostTips* tips);

 public Q_SLOTS:
  // Reads the rows again from the queue. Safe to post from any thread.
  void Refresh();

 private:
  // Asks for the estimates of the measured rows not known yet.
  void AskForCosts();
  void CostKnown(const QString& path);

  PrintQueue& queue_;
  std::vector<QueueEntry> shown_;  // the queue's rows as last read
  CostTips* costTips_ = nullptr;   // estimates for the size column; null: none
};

}  // namespace jetdesk
