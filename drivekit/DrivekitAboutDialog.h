#pragma once
// Drivekit's about box: what the program does, its version and "确定".

#include <QDialog>

namespace jetdesk::drivekit {

class DrivekitAboutDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit DrivekitAboutDialog(QWidget* parent = nullptr);
};

}  // namespace jetdesk::drivekit
