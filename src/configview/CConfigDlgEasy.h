#pragma once
// The quick settings dialog "常用参数快速设置": the cartridges' positions moved step by
// step after a cartridge change, the paper width, line width, print folder, start point
// and run-time correction. It edits the record as it stands; the position buttons change
// it at once, "保存并退出" writes it, "放弃并退出" reloads it from the file.

#include <QDialog>

#include "config/PrintConfig.h"
#include "configview/FormWidgets.h"
#include "configview/SettingsKeeper.h"

namespace jetdesk {

class CConfigDlgEasy final : public QDialog {
  Q_OBJECT

 public:
  // `printing`: a job prints, and the dialog opens restricted.
  CConfigDlgEasy(SettingsKeeper& keeper, bool printing, QWidget* parent = nullptr);

  FormWidgets& Widgets() { return widgets_; }

 protected:
  // "放弃并退出", Esc and the close box.
  void reject() override;

 private:
  void Build();
  // Fills every control from the record and enables the cartridges that may move.
  void Refill();
  void Move(int cartridge, int steps);
  void SaveAndExit();
  void ApplyCorrection();
  void ChooseFolder();

  SettingsKeeper& keeper_;
  bool printing_;       // a job prints: restricted
  PrintConfig config_;  // the record the dialog edits
  FormWidgets widgets_;
};

}  // namespace jetdesk
