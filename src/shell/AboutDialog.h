#pragma once
// The About box: the program's icon, its version line and "确定".

#include <QDialog>

namespace jetdesk {

class AboutDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace jetdesk
