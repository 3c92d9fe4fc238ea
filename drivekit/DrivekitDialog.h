#pragma once
// Drivekit's window: the single push button "安装驱动" (objectName "1000") and a small
// "关于" button with the about entry (objectName "101"), also on the right-click menu,
// since a window has no portable system menu to put it in.

#include <QDialog>

#include "DriverInstaller.h"

class QAction;
class QPushButton;

namespace jetdesk::drivekit {

class DrivekitDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit DrivekitDialog(InstallSetup setup, QWidget* parent = nullptr);

 private:
  // Installs and reports: the completion message, naming the plotter set up, only when
  // everything succeeded.
  void Install();
  void ShowAbout();

  InstallSetup setup_;
};

}  // namespace jetdesk::drivekit
