/*
 * Describes the quick dialog as a list of SettingRow bindings and supplies its cartridge-moving
 * rules. MakeQuickControls lists the four cartridge groups, then the boxes and buttons;
 * QuickControls caches that list, and FillQuickForm and ReadBackQuickForm hand it to FillRows and
 * ReadRows. MovableCartridges and MoveCartridge treat cartridge n as holder slot n − 1, whose
 * column A is element 2(n − 1) and column B the next element. FillQuickForm takes a mutable config
 * because TakeSelectedSpeedCorrection may change it before the form is filled.
 */
#include "config/QuickSettingsForm.h"

#include <algorithm>

#include "config/SettingsDialogForm.h"
#include "platform/Numeric.h"

namespace jetdesk {
namespace {

using P = PrintConfig;

// Characters the print folder's box keeps.
constexpr size_t kWorkPathCharacters = 258;
// Line widths the dialog takes, pixels.
constexpr int32_t kFewestLinePixels = 1;
// On read-back ELineWidth is clamped into this range, so 0 becomes 1 and 25 becomes 10.
constexpr int32_t kMostLinePixels = 10;

// Titles of the cartridges' groups, by holder slot.
constexpr const char* kCartridgeGroups[kMaxCartridges] = {"第一个HP45墨盒", "第二个HP45墨盒",
                                                          "第三个HP45墨盒", "第四个HP45墨盒"};

// The group of cartridge `slot` (0 to 3): its column A's position, shown only (the "+" and
// "-" move it, and the record changes at once), and its buttons.
void AddCartridgeRows(std::vector<SettingRow>& rows, int slot) {
  // `slot` indexes both kQuickCartridges and kCartridgeGroups, so it must lie in 0 to
  // kMaxCartridges − 1.
  const QuickCartridgeControls& ids = kQuickCartridges[static_cast<size_t>(slot)];
  const char* group = kCartridgeGroups[slot];
  const int line = slot + 1;
  // Column A of slot s is element 2s, so slot 2 shows JetPrintHeadValueX[4]. ShownOnly keeps
  // ReadRows from writing the box back, since "+" and "-" have already changed the record.
  rows.push_back({0, ids.positionBox, ControlKind::kReadOnly, "横向位置:", "", "栅格", group, line,
                  "", Integer(ColumnRef{&P::JetPrintHeadValueX, 2 * slot}).ShownOnly()});
  rows.push_back({0, ids.plus, ControlKind::kButton, "", "+", "", group, line, "", Binding{}});
  rows.push_back({0, ids.minus, ControlKind::kButton, "", "-", "", group, line, "", Binding{}});
}

std::vector<SettingRow> MakeQuickControls() {
  using K = ControlKind;
  std::vector<SettingRow> rows;
  for (int slot = 0; slot < kMaxCartridges; ++slot) AddCartridgeRows(rows, slot);
  // WhilePrinting keeps the correction box usable during a job, and Then(CorrectionTaken) runs
  // right after its value is stored.
  const std::vector<SettingRow> boxes = {
      {0, kQuickPaperWidth, K::kEdit, "绘图纸宽度（单位：厘米）", "", "", "分页打印纸宽设置", 0, "",
       Real(&P::MAXWIDTH, 1)},
      {0, kQuickLineWidth, K::kEdit, " 像素:", "", "", "", 0, "",
       Integer(&P::ELineWidth).Clamp(kFewestLinePixels, kMostLinePixels)},
      {0, kQuickWorkPath, K::kReadOnly, "打印文件夹:", "", "", "", 0, "",
       Text(&P::WORKPATH, kWorkPathCharacters)},
      {0, kQuickBrowse, K::kButton, "", "浏览", "", "", 0, "", Binding{}},
      {0, kQuickStartPoint, K::kEdit, "打印起始点:", "", "毫米", "", 0, "",
       Real(&P::EdLeftValue, 0).WarnBelow(kLowestStartPointMm)},
      {0, kQuickCorrection, K::kDigits, "", "", "HPP", "运行校验", 0, "",
       Integer(&P::EdLRCrcValue).WhilePrinting().Then(CorrectionTaken)},
      {0, kQuickApplyCorrection, K::kButton, "", "设置", "", "运行校验", 0, "", Usable(true)},
      {0, kQuickSaveAndExit, K::kButton, "", "保存并退出", "", "", 0, "", Binding{}},
      {0, kQuickDiscardAndExit, K::kButton, "", "放弃并退出", "", "", 0, "", Usable(true)},
  };
  rows.insert(rows.end(), boxes.begin(), boxes.end());
  return rows;
}

}  // namespace

const std::vector<SettingRow>& QuickControls() {
  static const std::vector<SettingRow> rows = MakeQuickControls();
  return rows;
}

FormValues FillQuickForm(PrintConfig& config) {
  TakeSelectedSpeedCorrection(config);
  return FillRows(QuickControls(), config);
}

std::vector<int> MovableCartridges(const PrintConfig& config, bool printing) {
  // While a job prints no cartridge moves, so every group stays disabled.
  if (printing) return {};
  const int count = config.JetPrintHead;
  // A JetPrintHead outside 1 to kMaxCartridges leaves no cartridge movable.
  if (count < 1 || count > kMaxCartridges) return {};
  const auto fitted = [&config](int cartridge) {
    return config.JetPrintHeadOpenStatus[static_cast<size_t>(2 * (cartridge - 1))] == 1;
  };
  // Tries each start from 1 to kMaxCartridges + 1 − count: with count 2 and four holders it tries
  // 1, 2 and 3. The inner loop stops at the first cartridge not fitted, so a run counts only when
  // all of its cartridges are fitted. With only 1 and 3 fitted and count 2, no start succeeds and
  // the result is empty.
  for (int first = 1; first <= kMaxCartridges + 1 - count; ++first) {
    std::vector<int> run;
    for (int k = first; k < first + count && fitted(k); ++k) run.push_back(k);
    if (static_cast<int>(run.size()) == count) return run;
  }
  return {};
}

void MoveCartridge(PrintConfig& config, int cartridge, int steps) {
  if (cartridge < 1 || cartridge > kMaxCartridges) return;
  const auto a = static_cast<size_t>(2 * (cartridge - 1));
  // Both columns of the slot shift by the same steps, so the spacing between A and B is kept.
  for (const size_t column : {a, a + 1}) {
    config.JetPrintHeadValueX[column] =
        TruncateToInt32(static_cast<double>(config.JetPrintHeadValueX[column]) + steps);
  }
}

void ReadBackQuickForm(const FormValues& form, PrintConfig& c,
                       const std::function<void()>& startPointTooSmall) {
  // The rows are read first, so FollowReadBack sees the new values.
  ReadRows(QuickControls(), form, c, startPointTooSmall);
  FollowReadBack(c);
}

}  // namespace jetdesk
