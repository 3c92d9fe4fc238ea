#pragma once
// The print queue's rows as a table for the list view. The rows belong to the queue; this
// holds a copy that follows the queue's row events (inserted, removed, moved, changed) in
// the order the queue numbered them, whichever thread made them, so the view keeps its
// selection and scroll position and repaints only what changed. Texts are made from the
// entries only here, where they are shown.
// Tool tips: the file's column tells when its content printed before; the size column
// gives a measured file's cost estimate (with CostTips); other cells repeat their text.

#include <QAbstractTableModel>
#include <vector>

#include "queue/EntryTexts.h"
#include "queue/QueueService.h"

namespace jetdesk {

class CostTips;

// The list's columns, left to right.
struct QueueColumn {
  const char* header;  // header text
  int width;           // initial width, px
};
inline constexpr QueueColumn kQueueColumns[] = {
    {kColumnTitles[0].data(), 100}, {kColumnTitles[1].data(), 300}, {kColumnTitles[2].data(), 80},
    {kColumnTitles[3].data(), 300}, {kColumnTitles[4].data(), 150},
};
inline constexpr int kQueueColumnCount = 5;
// Columns with tool tips of their own.
inline constexpr int kQueueFileColumn = 1;
inline constexpr int kQueueSizeColumn = 3;

class QueueTableModel final : public QAbstractTableModel, public QueueObserver {
  Q_OBJECT

 public:
  // Follows `service`'s queue from its rows now; lives on the service's thread.
  QueueTableModel(QueueService& service, QObject* parent = nullptr);
  ~QueueTableModel() override;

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

  // QueueObserver: one of the queue's row events, in the queue's order.
  void RowChanged(const RowEvent& event) override;

 private:
  // Asks for the estimates of the measured rows not known yet.
  void AskForCosts();
  void AskForCost(const QueueEntry& entry);
  void CostKnown(const QString& path);

  QueueService& service_;         // whose queue it follows
  std::vector<QueueRow> shown_;   // the queue's rows as the events left them
  CostTips* costTips_ = nullptr;  // estimates for the size column; null: none
};

}  // namespace jetdesk
