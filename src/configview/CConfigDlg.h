#pragma once
// The settings dialog "设置": six pages of every machine, print, motor and factory value,
// "保存" and "取消". Opening reloads config.ini; while a job prints only the run-time
// correction can be changed.

#include <QDialog>

#include "config/PrintConfig.h"
#include "configview/FormWidgets.h"
#include "configview/SettingsKeeper.h"

class QPushButton;

namespace jetdesk {

class CConfigTabCtrl;

class CConfigDlg final : public QDialog {
  Q_OBJECT

 public:
  // `printing`: a job prints, and the dialog opens restricted.
  CConfigDlg(SettingsKeeper& keeper, bool printing, QWidget* parent = nullptr);

  FormWidgets& Widgets() { return widgets_; }
  CConfigTabCtrl* Tabs() const { return tabs_; }

 protected:
  void reject() override;

 private:
  QWidget* BuildPage(int page);
  void Save();
  void ApplyCorrection();
  void ChooseFolder();

  SettingsKeeper& keeper_;
  PrintConfig config_;  // the record the dialog edits, loaded from the file when opened
  FormWidgets widgets_;
  CConfigTabCtrl* tabs_;
  QPushButton* save_;
};

}  // namespace jetdesk
