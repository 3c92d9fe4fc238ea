#pragma once
// The commands of the main window beyond the queue's and the preview's, and the help text
// of every command: the part before "\n" is shown in the status bar while the pointer
// rests on the item, the part after it is the tool tip.

#include <string_view>

namespace jetdesk {

enum ShellCommand : int {
  kCommandExit = 57665,          // "退出&X)"
  kCommandAbout = 57664,         // the About box
  kCommandToggleKeypad = 32831,  // show or hide the keypad
  kCommandHistory = 32840,       // "打印记录": the jobs of the journal
};

// The help text of `command`; empty when it has none.
std::string_view HelpTextOf(int command);
// The status-bar part of a help text (all of it when it has no tool-tip part).
std::string_view StatusTipOf(std::string_view help);
// The tool-tip part of a help text (all of it when it has no status-bar part).
std::string_view ToolTipOf(std::string_view help);

}  // namespace jetdesk
