/*
 * Builds the about box: a label with Drivekit's description and the build's JETDESK_VERSION, and
 * an OK button that accepts the dialog, stacked vertically with the button on the right.
 */
#include "DrivekitAboutDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace jetdesk::drivekit {

DrivekitAboutDialog::DrivekitAboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("100");
  setWindowTitle(QString::fromUtf8("关于 Drivekit"));
  auto* text = new QLabel(
      QString::fromUtf8("Drivekit 绘图仪驱动安装程序\n版本 ") + QStringLiteral(JETDESK_VERSION),
      this);
  text->setObjectName("version");
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  ok->setObjectName("1");
  // Default, so Enter closes the box.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace jetdesk::drivekit
