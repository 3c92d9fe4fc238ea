#pragma once
// The folder chooser both settings dialogs open for the work directory.

#include <QString>
#include <optional>

class QWidget;

namespace jetdesk {

// Its title.
inline constexpr const char* kWorkFolderTitle = "请选择工作目录";

// Asks for a folder, starting at `current`; nothing when the user cancels.
std::optional<QString> ChooseWorkFolder(QWidget* owner, const QString& current);

}  // namespace jetdesk
