#pragma once
// The settings dialog without its widgets: the controls of its six pages (kind, id, texts,
// place), how the configuration fills them, and how saving reads them back. The order of
// the read-back matters: it decides the speed corrections and the encoder resolutions.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/FormValues.h"
#include "config/PrintConfig.h"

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

// The kinds of control a page holds.
enum class ControlKind {
  kEdit,      // edit box
  kDigits,    // edit box taking only the digits 0 to 9
  kReadOnly,  // edit box the user cannot type into
  kHidden,    // edit box never shown
  kCheck,     // check box
  kRadio,     // radio button, exclusive within its radio set
  kButton,    // push button
  kHeading,   // a line of text above the rows that follow
};

// One control as a page lays it out.
struct DialogControl {
  int page;              // SettingsPage
  int id;                // control id (the widget's object name); 0 for a heading
  ControlKind kind;      // what it is
  const char* label;     // text before it (or the heading's text); "" for none
  const char* text;      // a check box's, radio button's or button's own text
  const char* unit;      // text after it; "" for none
  const char* group;     // title of the frame around it; "" for none
  int row;               // controls with the same row number (above 0) share a line
  const char* radioSet;  // radio buttons of one set exclude each other; "" otherwise
};

// Titles of the pages, in tab order.
const std::vector<std::string>& SettingsPageTitles();
// Every control of every page, page by page, in the order they are laid out.
const std::vector<DialogControl>& SettingsControls();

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

// Whether a control stays usable while a job prints.
bool SettingsUsableWhilePrinting(FormControl control);

// The print start point below which the dialogs warn, mm.
inline constexpr float kLowestStartPointMm = 80.0f;
// The warning.
inline constexpr std::string_view kStartPointMessage = "打印起始点必须大于80";

// The print start point of either dialog: `mm` becomes EdLeftValue (below 80 mm after
// calling `tooSmall`) and the left margin in steps follows.
void TakeStartPoint(PrintConfig& config, float mm, const std::function<void()>& tooSmall);

// "设置" beside a correction box of either dialog: the correction adds, `boxText` is the
// new value, and with speed selection on it is remembered for the selected speed. The
// caller saves and marks the value to be sent.
void TakeCorrectionValue(PrintConfig& config, std::string_view boxText);

}  // namespace jetdesk
