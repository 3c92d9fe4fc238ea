/*
 * Opens a directory picker for the work folder and warns, without refusing, when the chosen folder
 * is the archive folder.
 */
#include "configview/WorkFolderChooser.h"

#include <QFileDialog>

#include "config/ArchiveSetting.h"

namespace jetdesk {

std::optional<QString> ChooseWorkFolder(QWidget* owner, const QString& current,
                                        const PrintConfig& settings, UserPrompt& prompt) {
  const QString chosen = QFileDialog::getExistingDirectory(
      owner, QString::fromUtf8(kWorkFolderTitle), current, QFileDialog::ShowDirsOnly);
  // An empty path means the dialog was cancelled.
  if (chosen.isEmpty()) return std::nullopt;
  if (ArchiveIsWorkFolder(settings, chosen.toStdString())) {
    prompt.ShowMessage(kArchiveIsWorkFolderMessage);
  }
  return chosen;
}

}  // namespace jetdesk
