#pragma once
// "打印记录": the jobs of the journal, newest first, filtered by a part of the file name and
// a since-date, with "重新打印" for the selected job. The dialog stays open beside the
// window and reads the journal again whenever it is shown or told a job ended.

#include <QDialog>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <string>

#include "historyview/HistoryTable.h"
#include "historyview/HistoryTableModel.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace jetdesk {

// The dialog and its controls, as objectNames.
inline constexpr const char* kHistoryDialogId = "170";
inline constexpr const char* kHistoryNameBoxId = "1301";     // part of the file name
inline constexpr const char* kHistorySinceCheckId = "1302";  // the since-date applies
inline constexpr const char* kHistorySinceDateId = "1303";   // the since-date
inline constexpr const char* kHistoryTableId = "1304";       // the jobs
inline constexpr const char* kHistoryMessageId = "1305";     // what the last reprint did
inline constexpr const char* kHistoryReprintId = "1306";     // "重新打印"
inline constexpr const char* kHistoryCloseId = "1307";       // "关闭"

class HistoryDialog final : public QDialog {
  Q_OBJECT

 public:
  // The work of printing a job again, run on a worker thread (it reads and copies files);
  // returns what happened, in words for the user.
  using ReprintWork = std::function<std::string()>;
  // Called on the UI thread with the job to print again; binds what the work needs from
  // the window's side (the work directory, the archive folder) into the work.
  using PrepareReprint = std::function<ReprintWork(const JobRow& job)>;

  // Reads `journal`, which must outlive the dialog.
  HistoryDialog(const JobJournal& journal, PrepareReprint reprint, QWidget* parent = nullptr);

  HistoryTableModel& Model() { return model_; }
  // The since-date in the box when it applies; none otherwise.
  std::optional<LocalDay> SinceDay() const;

 public Q_SLOTS:
  // Reads the journal again with the filter in the boxes; the selected job stays selected.
  void Reload();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ReprintSelected();
  // The reprint's words arrived from the worker.
  void ShowReprinted(const QString& message);
  // The selected row; -1 when none.
  int SelectedRow() const;
  void UpdateReprintEnabled();

  const JobJournal& journal_;
  PrepareReprint reprint_;
  HistoryTableModel model_;
  QLineEdit* nameBox_ = nullptr;
  QCheckBox* sinceCheck_ = nullptr;
  QDateEdit* sinceDate_ = nullptr;
  QTableView* table_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* reprintButton_ = nullptr;
  bool reprinting_ = false;  // a reprint's work runs
  // Runs the reprint's work; last, so that it is waited for before anything above goes.
  QThreadPool worker_;
};

}  // namespace jetdesk
