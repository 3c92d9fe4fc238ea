/*
 * Builds the About box: the program icon at 32 px beside the version text, and below them a
 * default OK button aligned right that accepts the dialog. The widgets are children of the dialog,
 * so they are freed with it.
 */
#include "shell/AboutDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/ToolbarPictures.h"

namespace jetdesk {
namespace {

constexpr int kIconSide = 32;  // px

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("100");
  setWindowTitle(QString::fromUtf8("关于本软件"));
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(kIconSide, kIconSide));
  auto* text = new QLabel(QString::fromUtf8("高速喷墨打印机驱动版本号 3.0628"), this);
  text->setObjectName("version");
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  ok->setObjectName("1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  // The stretch factor of 1 gives any extra width to the text, so the icon keeps its size.
  row->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace jetdesk
