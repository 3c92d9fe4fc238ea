#include "configview/WorkFolderChooser.h"

#include <QFileDialog>

namespace jetdesk {

std::optional<QString> ChooseWorkFolder(QWidget* owner, const QString& current) {
  const QString chosen = QFileDialog::getExistingDirectory(
      owner, QString::fromUtf8(kWorkFolderTitle), current, QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

}  // namespace jetdesk
