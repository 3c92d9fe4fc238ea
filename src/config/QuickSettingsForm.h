#pragma once
// The quick settings dialog without its widgets: the operator's short form of the
// settings (the cartridges' positions, the paper width, the line width, the print
// folder, the start point and the run-time correction), how the configuration fills it,
// which cartridges may be moved, and how saving reads it back.

#include <array>
#include <functional>
#include <vector>

#include "config/PrintConfig.h"
#include "config/SettingsBindings.h"

namespace jetdesk {

// The controls of one cartridge's group.
struct QuickCartridgeControls {
  int positionBox;  // read-only box with column A's position
  int plus;         // "+"
  int minus;        // "-"
};
inline constexpr std::array<QuickCartridgeControls, kMaxCartridges> kQuickCartridges = {{
    {1117, 11151, 10851},
    {1116, 10862, 10872},
    {1120, 1088, 10891},
    {1122, 10903, 10913},
}};

// Control ids of the quick dialog.
enum QuickControlId : int {
  kQuickPaperWidth = 1118,       // paper width, cm
  kQuickLineWidth = 1121,        // line width, pixels
  kQuickWorkPath = 1123,         // the print folder
  kQuickBrowse = 1132,           // "浏览"
  kQuickStartPoint = 1131,       // print start point, mm
  kQuickCorrection = 1135,       // run-time correction value
  kQuickApplyCorrection = 1134,  // "设置"
  kQuickSaveAndExit = 1119,      // "保存并退出"
  kQuickDiscardAndExit = 2,      // "放弃并退出"
};

// Every control of the dialog (page 0): the cartridges' groups, then the boxes in the
// order saving reads them, then the buttons that close it.
const std::vector<SettingRow>& QuickControls();

// Fills the controls from `config` (page 0). With speed selection on, EdLRCrcValue is
// first replaced in `config` by the correction remembered for the selected speed.
FormValues FillQuickForm(PrintConfig& config);

// The cartridges (1 to 4) whose position box and buttons are usable: none while a job
// prints; else the first run of JetPrintHead fitted cartridges side by side.
std::vector<int> MovableCartridges(const PrintConfig& config, bool printing);
// "+" (`steps` 1) or "-" (-1) of cartridge `cartridge` (1 to 4): both columns of its
// holder slot move.
void MoveCartridge(PrintConfig& config, int cartridge, int steps);

// "保存并退出": reads the controls back into `config`. `startPointTooSmall` is called
// (and the value kept) when the start point is below 80 mm.
void ReadBackQuickForm(const FormValues& form, PrintConfig& config,
                       const std::function<void()>& startPointTooSmall);

}  // namespace jetdesk
