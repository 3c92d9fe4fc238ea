/*
 * Builds Drivekit's main window around one install button, and runs the installation when it is
 * clicked. Install passes the setup kept since construction to InstallDriver under a wait cursor,
 * then shows either the completion message naming the plotter or the result's failure message. The
 * about entry is one QAction, shared by the right-click menu and a small tool button, and opens a
 * modal DrivekitAboutDialog.
 */
#include "DrivekitDialog.h"

#include <QAction>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "DrivekitAboutDialog.h"
#include "widgets/WaitCursor.h"

namespace jetdesk::drivekit {
namespace {

constexpr int kInstallButtonWidth = 200;  // px
constexpr int kInstallButtonHeight = 44;  // px
constexpr int kMargin = 24;               // px around the install button

}  // namespace

DrivekitDialog::DrivekitDialog(InstallSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)) {
  setWindowTitle(QStringLiteral("Drivekit"));

  auto* install = new QPushButton(QString::fromUtf8("安装驱动"), this);
  install->setObjectName("1000");
  install->setDefault(true);
  install->setMinimumSize(kInstallButtonWidth, kInstallButtonHeight);
  connect(install, &QPushButton::clicked, this, &DrivekitDialog::Install);

  auto* about = new QAction(QString::fromUtf8("关于 Drivekit(&A)..."), this);
  about->setObjectName("101");
  connect(about, &QAction::triggered, this, &DrivekitDialog::ShowAbout);
  addAction(about);
  // Right-clicking the window lists the actions added with addAction; here that is only the about
  // entry.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* aboutButton = new QToolButton(this);
  aboutButton->setObjectName("about");
  aboutButton->setAutoRaise(true);
  aboutButton->setDefaultAction(about);
  aboutButton->setText(QString::fromUtf8("关于"));

  auto* layout = new QVBoxLayout(this);
  // The bottom margin is a third of the others: 8 px against 24.
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin / 3);
  layout->addWidget(install, 0, Qt::AlignCenter);
  layout->addWidget(aboutButton, 0, Qt::AlignRight);
}

void DrivekitDialog::Install() {
  InstallResult result;
  {
    const WaitCursor busy;
    result = InstallDriver(setup_);
  }
  if (result.Succeeded()) {
    QMessageBox::information(this, windowTitle(),
                             QString::fromStdString(CompletionMessage(*result.plotter)),
                             QMessageBox::Ok);
  } else {
    QMessageBox::warning(this, windowTitle(), QString::fromStdString(result.message),
                         QMessageBox::Ok);
  }
}

void DrivekitDialog::ShowAbout() {
  DrivekitAboutDialog about(this);
  about.exec();
}

}  // namespace jetdesk::drivekit
