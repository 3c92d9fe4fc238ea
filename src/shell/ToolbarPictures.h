#pragma once
// The toolbar's pictures, drawn in code, by command id.

#include <QIcon>

namespace jetdesk {

// The picture of `command`'s toolbar button; a null icon for a command without one.
QIcon ToolbarIcon(int command);
// The program's icon (window and About box).
QIcon ProgramIcon();

}  // namespace jetdesk
