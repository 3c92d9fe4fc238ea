#pragma once
// The folder chooser both settings dialogs open for the work directory.

#include <QString>
#include <optional>

#include "config/PrintConfig.h"
#include "platform/UserPrompt.h"

class QWidget;

namespace jetdesk {

// Its title.
inline constexpr const char* kWorkFolderTitle = "请选择工作目录";

// Asks for a folder, starting at `current`; nothing when the user cancels. A folder that
// is the archive folder of `settings` is taken all the same, after `prompt` has said that
// archiving is then off (the archive folder is not one of the dialogs' settings).
std::optional<QString> ChooseWorkFolder(QWidget* owner, const QString& current,
                                        const PrintConfig& settings, UserPrompt& prompt);

}  // namespace jetdesk
