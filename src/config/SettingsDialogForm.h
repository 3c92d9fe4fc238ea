#pragma once
// The settings dialog without its widgets: the rows of its six pages, and what saving does
// beyond reading each row back: the cartridges' second columns, the speed's remembered
// correction and the values derived from what was read.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/PrintConfig.h"
#include "config/SettingsBindings.h"

namespace jetdesk {

// The pages, in tab order.
enum SettingsPage : int {
  kPageSystem = 0,  // "系统"
  kPagePrint,       // "打印参数"
  kPageMotor,       // "电机"
  kPageOther,       // "其它"
  kPageAdvanced,    // "高级"
  kPageFactory,     // "出厂设置"
};
inline constexpr int kSettingsPageCount = 6;

// Control ids the dialog acts on by itself.
enum SettingsControlId : int {
  kLineSectionBox = 0,      // the hidden box that carries EdLineSection through
  kCorrectionBox = 1008,    // run-time correction value
  kApplyCorrection = 1133,  // "设置": save the correction value at once
  kCorrectionAdds = 10211,  // "最远点增大"
  kWorkPathBox = 1026,      // the work directory
  kBrowseWorkPath = 1027,   // "浏览"
  kResolutionBox = 1005,    // active encoder resolution
  kSpeedEnabled = 11011,    // speed selection "启用"
  kSaveSettings = 1054,     // "保存"
  kSettingsTabControl = 11202,
};

// Radio sets whose clicks act at once.
inline constexpr const char* kEncoderSet = "encoder";  // page 6: encoder and its resolution
inline constexpr const char* kSpeedSet = "speed";      // page 5: speed and its correction

// Titles of the pages, in tab order.
const std::vector<std::string>& SettingsPageTitles();
// Every control of every page, page by page, in the order they are laid out and read
// back.
const std::vector<SettingRow>& SettingsControls();

// Fills the controls from `config`. With speed selection on, EdLRCrcValue is first
// replaced in `config` by the correction remembered for the selected speed.
FormValues FillSettingsForm(PrintConfig& config);

// "保存": reads every control back into `config` in the dialog's fixed order and brings
// the derived values up to date. `startPointTooSmall` is called (and the value kept)
// when the print start point is below 80 mm.
void ReadBackSettingsForm(const FormValues& form, PrintConfig& config,
                          const std::function<void()>& startPointTooSmall);

// A click on an encoder choice (11023, 11041 or 11031): the encoder and its resolution
// become the active ones in `config` at once. Returns the resolution box's new text.
std::string ChooseEncoder(PrintConfig& config, int radioId);
// A click on a speed choice (11021, 11201 or 11211): the speed becomes the selected one
// and, when `speedSelection` is on, its remembered correction the active one. Returns
// the correction box's new text.
std::string ChooseSpeed(PrintConfig& config, int radioId, bool speedSelection);

// The print start point below which the dialogs warn, mm.
inline constexpr float kLowestStartPointMm = 80.0f;
// The warning.
inline constexpr std::string_view kStartPointMessage = "打印起始点必须大于80";

// After either dialog read its controls back: the left margin in steps follows the start
// point, and the edited values are kept usable.
void FollowReadBack(PrintConfig& config);

// "设置" beside a correction box of either dialog: the correction adds, `boxText` is the
// new value, and with speed selection on it is remembered for the selected speed. The
// caller saves and marks the value to be sent.
void TakeCorrectionValue(PrintConfig& config, std::string_view boxText);
// What follows a correction taken from a box by "设置" or the quick dialog's save: the
// correction adds, and with speed selection on it is remembered for the selected speed.
void CorrectionTaken(PrintConfig& config);

}  // namespace jetdesk
