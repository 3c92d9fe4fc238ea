#pragma once
// The start-up file manager "打印目录文件管理": the plot files already in the work
// directory, each with a tick box. Ticked files print; the unticked ones are handed back
// to enter the queue held.

#include <QDialog>
#include <string>
#include <vector>

#include "queue/StartupFileSelection.h"

class QTableWidget;

namespace jetdesk {

// Control ids of the dialog.
enum StartupDialogControl : int {
  kStartupList = 11221,
  kStartupTickAll = 1125,
  kStartupUntickAll = 1126,
  kStartupDeleteAll = 1123,
  kStartupDeleteTicked = 1124,
  kStartupPrint = 1127,
};

class CStartupFileDlg final : public QDialog {
  Q_OBJECT

 public:
  CStartupFileDlg(StartupFileSelection& selection, QWidget* parent = nullptr);

  // Shows the dialog until "打印" or the close box; returns the unticked paths.
  std::vector<std::string> Run();

 public Q_SLOTS:
  // The close box and Escape end the dialog as "打印" does.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the selection's rows again.
  void ShowRows();

  StartupFileSelection& selection_;
  QTableWidget* list_;    // tick box and full path per row
  bool showing_ = false;  // ShowRows is filling the list (its changes are not the user's)
};

}  // namespace jetdesk
