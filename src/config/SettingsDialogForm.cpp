/*
 * Describes the settings dialog's six pages as one static table of rows, each binding a control to
 * a PrintConfig field, and adds the work done around filling and reading that table.
 * FillSettingsForm first puts the speed's remembered correction into the record, then fills every
 * row. ReadBackSettingsForm reads all rows in table order. It then derives each fitted cartridge's
 * second column, stores the correction that was in memory before reading for the selected speed,
 * and recomputes the derived values. ChooseEncoder and ChooseSpeed change the record as soon as a
 * radio is clicked, and look the clicked id up in the same table. The hooks attached with Then run
 * during reading, right after their own row.
 */
#include "config/SettingsDialogForm.h"

#include <cstring>
#include <limits>

#include "platform/IniProfile.h"
#include "platform/Numeric.h"

namespace jetdesk {
namespace {

using P = PrintConfig;

// Characters the text boxes of this dialog keep.
constexpr size_t kTextBoxCharacters = 98;

// A nozzle column's position and reverse offset.
ColumnRef X(int column) {
  // Rows bind only the even columns 0, 2, 4 and 6, one per cartridge slot; the odd column after
  // each is never shown and is filled in on save by DeriveSecondColumns.
  return {&P::JetPrintHeadValueX, column};
}
ColumnRef Y(int column) {
  return {&P::JetPrintHeadValueY, column};
}
ColumnRef Fitted(int column) {
  // Only the value 1 marks a slot as fitted; the check row reads back 1 or 0.
  return {&P::JetPrintHeadOpenStatus, column};
}

void KeepResolutionBelievable(PrintConfig& c) {
  // Hooked to the resolution box's row, so the typed value passes through ResolutionOrDefault
  // before any later row reads DPINumPerM.
  c.DPINumPerM = ResolutionOrDefault(c.DPINumPerM);
}

// The checked encoder remembers the resolution now active (read back on the page before).
void EncoderKeepsResolution(PrintConfig& c) {
  // Hooked to every encoder radio. The advanced page's rows come before the factory page's, so
  // DPINumPerM already holds the read-back and adjusted resolution when this runs. A null slot
  // from EncoderResolution leaves everything as it is, and running the hook more than once writes
  // the same value again.
  if (int32_t* resolution = EncoderResolution(c, c.encoderType)) *resolution = c.DPINumPerM;
}

// Saving the dialog takes the correction box as it is, adding.
void CorrectionAdds(PrintConfig& c) {
  // The "最远点增大" radio is ShownOnly and never read back, so this hook on the correction box is what
  // sets CrcAddorSub when the dialog is saved.
  c.CrcAddorSub = 1;
}

// A fitted holder slot's column B follows its column A, one nozzle spacing back; an unfitted
// one's keeps its values.
void DeriveSecondColumns(PrintConfig& c) {
  // a is the A column of slot a / 2, and a + 1 is its B column. Example: slot 1 has column 2 at X
  // = 1000 with JETPRINTHEADWIDTH = 40; column 3 becomes fitted with X = 960 and the same Y.
  for (size_t a = 0; a < kNozzleColumns; a += 2) {
    if (c.JetPrintHeadOpenStatus[a] != 1) continue;
    c.JetPrintHeadOpenStatus[a + 1] = 1;
    c.JetPrintHeadValueX[a + 1] =
        TruncateToInt32(static_cast<double>(c.JetPrintHeadValueX[a]) - c.JETPRINTHEADWIDTH);
    c.JetPrintHeadValueY[a + 1] = c.JetPrintHeadValueY[a];
  }
}

// The row of radio `id` of `set` on `page`; null when it is none of that set.
const SettingRow* RadioOf(int page, int id, const char* set) {
  const SettingRow* row = FindRow(SettingsControls(), {page, id});
  // The set names are compared by content, so an id from another page, or one that is not in this
  // set, gives null and the click changes nothing.
  return row != nullptr && std::strcmp(row->radioSet, set) == 0 ? row : nullptr;
}

}  // namespace

const std::vector<std::string>& SettingsPageTitles() {
  // The order must match the SettingsPage values, because the dialog indexes this list with page
  // numbers 0 to 5.
  static const std::vector<std::string> titles = {"系统", "打印参数", "电机",
                                                  "其它", "高级",     "出厂设置"};
  return titles;
}

const std::vector<SettingRow>& SettingsControls() {
  using K = ControlKind;
  // A default Binding: no field, and the control is disabled while a job prints.
  const Binding none;
  // Built once, on the first call. The row order is the order of laying out and of reading back.
  // Controls are keyed by page and id together, so id 10944 appears on both the print page and the
  // motor page without clashing. The USB row shows bytes divided by kUsbBlockBytes; because limits
  // are in the field's unit, a typed block count is scaled back to bytes before the clamp applies.
  // A 0 typed into any of the four scale boxes is read back as 1.
  static const std::vector<SettingRow> controls = {
      // "系统"
      {kPageSystem, 1011, K::kDigits, "线宽:", "", "HPP", "", 0, "", Integer(&P::ELineWidth)},
      {kPageSystem, 1014, K::kRadio, "", "单喷", "", "HP45墨盒个数设置", 1, "heads",
       Choice(&P::JetPrintHead, 1)},
      {kPageSystem, 1015, K::kRadio, "", "双喷", "", "HP45墨盒个数设置", 1, "heads",
       Choice(&P::JetPrintHead, 2)},
      {kPageSystem, 1016, K::kRadio, "", "三喷", "", "HP45墨盒个数设置", 1, "heads",
       Choice(&P::JetPrintHead, 3)},
      {kPageSystem, 1017, K::kRadio, "", "四喷", "", "HP45墨盒个数设置", 1, "heads",
       Choice(&P::JetPrintHead, 4)},
      {kPageSystem, 0, K::kHeading, "启用       横向坐标     偏移补偿值", "", "", "", 0, "", none},
      {kPageSystem, 1018, K::kCheck, "", "墨盒1", "", "", 2, "", Check(Fitted(0))},
      {kPageSystem, 1019, K::kEdit, "", "", "HPP", "", 2, "", Integer(X(0))},
      {kPageSystem, 1012, K::kEdit, "", "", "HPP", "", 2, "", Integer(Y(0))},
      {kPageSystem, 1045, K::kCheck, "", "墨盒2", "", "", 3, "", Check(Fitted(2))},
      {kPageSystem, 1044, K::kEdit, "", "", "HPP", "", 3, "", Integer(X(2))},
      {kPageSystem, 1046, K::kEdit, "", "", "HPP", "", 3, "", Integer(Y(2))},
      {kPageSystem, 1082, K::kCheck, "", "墨盒3", "", "", 4, "", Check(Fitted(4))},
      {kPageSystem, 1057, K::kEdit, "", "", "HPP", "", 4, "", Integer(X(4))},
      {kPageSystem, 1059, K::kEdit, "", "", "HPP", "", 4, "", Integer(Y(4))},
      {kPageSystem, 1112, K::kCheck, "", "墨盒4", "", "", 5, "", Check(Fitted(6))},
      {kPageSystem, 1093, K::kEdit, "", "", "HPP", "", 5, "", Integer(X(6))},
      {kPageSystem, 1028, K::kEdit, "", "", "HPP", "", 5, "", Integer(Y(6))},
      {kPageSystem, 1032, K::kDigits, "喷孔间距:", "", "HPP", "", 0, "",
       Integer(&P::JETPRINTHEADWIDTH)},
      {kPageSystem, 10031, K::kCheck, "", "启用压缩", "", "", 0, "", Check(&P::DATACOMPRESS)},
      {kPageSystem, kLineSectionBox, K::kHidden, "", "", "", "", 0, "", Real(&P::EdLineSection, 2)},
      // "打印参数"
      {kPagePrint, 10242, K::kEdit, "纵向理论长度:", "", "", "图形校正(厘米)", 1, "",
       Real(&P::XSCALE_T, 2).ZeroGives(1)},
      {kPagePrint, 10202, K::kEdit, "横向理论长度:", "", "", "图形校正(厘米)", 1, "",
       Real(&P::YSCALE_T, 2).ZeroGives(1)},
      {kPagePrint, 1030, K::kEdit, "纵向实际长度:", "", "", "图形校正(厘米)", 2, "",
       Real(&P::XSCALE_R, 2).ZeroGives(1)},
      {kPagePrint, 10222, K::kEdit, "横向实际长度:", "", "", "图形校正(厘米)", 2, "",
       Real(&P::YSCALE_R, 2).ZeroGives(1)},
      {kPagePrint, 1004, K::kEdit, "打印起始点:", "", "毫米", "", 3, "",
       Real(&P::EdLeftValue, 0).WarnBelow(kLowestStartPointMm)},
      {kPagePrint, 10051, K::kEdit, "线条补偿因子:", "", "", "", 3, "",
       Integer(&P::XJUMP).Clamp(0, std::numeric_limits<int32_t>::max())},
      // The end corrections are float fields holding whole numbers.
      {kPagePrint, 10941, K::kEdit, " 右端矫正范围:", "", "", "", 4, "",
       Integer(&P::STARTOFFSETXR)},
      {kPagePrint, 10942, K::kEdit, "矫正值:", "", "", "", 4, "", Integer(&P::STARTOFFSETYR)},
      {kPagePrint, 10943, K::kEdit, "左端矫正范围:", "", "", "", 5, "", Integer(&P::STARTOFFSETXL)},
      {kPagePrint, 10944, K::kEdit, "矫正值:", "", "", "", 5, "", Integer(&P::STARTOFFSETYL)},
      {kPagePrint, 1000, K::kCheck, "", "镜像", "", "", 6, "", Check(&P::PRINTMIRROR)},
      {kPagePrint, 1002, K::kCheck, "", "自动打印", "", "", 6, "", Check(&P::PRINTAUTO)},
      {kPagePrint, 1003, K::kCheck, "", "打完删除", "", "", 6, "", Check(&P::DELETEFILE)},
      {kPagePrint, 1001, K::kCheck, "", "旋转90度", "", "", 7, "", Check(&P::PRINTROTATION90)},
      // Each direction of the quarter turn is a flag of its own.
      {kPagePrint, 1107, K::kRadio, "", "顺时针", "", "", 7, "rotation",
       Check(&P::PRINTROTATION90_CLOCKWISE)},
      {kPagePrint, 11081, K::kRadio, "", "逆时针", "", "", 7, "rotation",
       Check(&P::PRINTROTATION90_UNCLOCKWISE)},
      {kPagePrint, kCorrectionBox, K::kDigits, "", "", "HPP", "运行校验", 8, "",
       Integer(&P::EdLRCrcValue).WhilePrinting().Then(CorrectionAdds)},
      {kPagePrint, kApplyCorrection, K::kButton, "", "设置", "", "运行校验", 8, "", Usable(true)},
      // Saving always stores "adds", with the correction box.
      {kPagePrint, kCorrectionAdds, K::kRadio, "", "最远点增大", "", "运行校验", 8, "direction",
       Check(&P::CrcAddorSub).ShownOnly().WhilePrinting()},
      // "电机"
      {kPageMotor, 11222, K::kCheck, "", "启用", "", "走纸电机设置:", 0, "",
       Check(&P::ENMOTORSETTING)},
      {kPageMotor, 10904, K::kEdit, "待机速度:", "", "", "走纸电机设置:", 1, "",
       Integer(&P::YIDLESPEED)},
      {kPageMotor, 10914, K::kEdit, "启动速度:", "", "", "走纸电机设置:", 1, "",
       Integer(&P::YSTARTSPEED)},
      {kPageMotor, 10922, K::kEdit, "最大速度:", "", "", "走纸电机设置:", 2, "",
       Integer(&P::YMAXSPEED)},
      {kPageMotor, 10931, K::kEdit, "加速度:", "", "", "走纸电机设置:", 2, "",
       Integer(&P::YACCSPEED)},
      {kPageMotor, 10944, K::kEdit, "补偿值:", "", "", "走纸电机设置:", 3, "",
       Integer(&P::YOFFSET)},
      {kPageMotor, 1130, K::kCheck, "", "启用", "", "X轴电机设置:", 0, "",
       Check(&P::ENXMOTORSETTING)},
      // The column titles stand over the range boxes, right of the labels' column.
      {kPageMotor, 0, K::kHeading, "", "", "", "X轴电机设置:", 4, "", none},
      {kPageMotor, 0, K::kHeading, "最小值", "", "", "X轴电机设置:", 4, "", none},
      {kPageMotor, 0, K::kHeading, "最大值", "", "", "X轴电机设置:", 4, "", none},
      {kPageMotor, 10952, K::kEdit, "低速范围:", "", "", "X轴电机设置:", 5, "",
       Integer(&P::XLOWSPEEDMIN)},
      {kPageMotor, 10961, K::kEdit, "", "", "", "X轴电机设置:", 5, "", Integer(&P::XLOWSPEEDMAX)},
      {kPageMotor, 10973, K::kEdit, "中速范围:", "", "", "X轴电机设置:", 6, "",
       Integer(&P::XMIDSPEEDMIN)},
      {kPageMotor, 10981, K::kEdit, "", "", "", "X轴电机设置:", 6, "", Integer(&P::XMIDSPEEDMAX)},
      {kPageMotor, 10992, K::kEdit, "高速范围:", "", "", "X轴电机设置:", 7, "",
       Integer(&P::XHIGHSPEEDMIN)},
      {kPageMotor, 11001, K::kEdit, "", "", "", "X轴电机设置:", 7, "", Integer(&P::XHIGHSPEEDMAX)},
      {kPageMotor, 11012, K::kEdit, "加速增量:", "", "", "X轴电机设置:", 8, "", Integer(&P::XACC)},
      {kPageMotor, 11022, K::kEdit, "匀速增量:", "", "", "X轴电机设置:", 8, "",
       Integer(&P::XNOACC)},
      {kPageMotor, 1103, K::kEdit, "减速增量:", "", "", "X轴电机设置:", 9, "", Integer(&P::XUNACC)},
      {kPageMotor, 1104, K::kEdit, "待机速度:", "", "", "X轴电机设置:", 9, "",
       Integer(&P::XIDLESPEED)},
      // "其它"
      {kPageOther, kWorkPathBox, K::kReadOnly, "数据文件目录：", "", "", "", 1, "",
       Text(&P::WORKPATH, kTextBoxCharacters)},
      {kPageOther, kBrowseWorkPath, K::kButton, "", "浏览", "", "", 1, "", none},
      {kPageOther, 1033, K::kEdit, "字体大小:", "", "", "打印字体设置", 0, "",
       Integer(&P::PLTFONTSIZE)},
      {kPageOther, 11231, K::kRadio, "", "较轻", "", "墨盒清洗", 2, "cleaning",
       Choice(&P::BELTWIDTH, 3)},
      {kPageOther, 11242, K::kRadio, "", "标准", "", "墨盒清洗", 2, "cleaning",
       Choice(&P::BELTWIDTH, 12)},
      {kPageOther, 11251, K::kRadio, "", "加重", "", "墨盒清洗", 2, "cleaning",
       Choice(&P::BELTWIDTH, 24)},
      {kPageOther, 11261, K::kRadio, "", "最重", "", "墨盒清洗", 2, "cleaning",
       Choice(&P::BELTWIDTH, 48)},
      {kPageOther, 10905, K::kEdit, "厂商名称:", "", "", "机器信息", 3, "",
       Text(&P::USERNAME, kTextBoxCharacters)},
      {kPageOther, 1101, K::kCheck, "", "输出", "", "机器信息", 3, "", Check(&P::ENUSERNAME)},
      // "高级"
      {kPageAdvanced, kResolutionBox, K::kEdit, "[X]DPI/米:", "", "", "", 0, "",
       Integer(&P::DPINumPerM).Then(KeepResolutionBelievable)},
      {kPageAdvanced, 1009, K::kDigits, "步长基准:", "", "", "", 0, "", Integer(&P::EdStepB)},
      // Shown with its tenth, saved as whole centimetres.
      {kPageAdvanced, 11111, K::kEdit, "最大宽度:", "", "厘米", "", 0, "",
       Integer(&P::MAXWIDTH).Shown(1)},
      {kPageAdvanced, kSpeedEnabled, K::kCheck, "", "启用", "", "速度设置", 0, "",
       Check(&P::ENSPEED)},
      {kPageAdvanced, 11021, K::kRadio, "", "低速", "", "速度设置", 1, kSpeedSet,
       Choice(&P::UCSPEED, 0)},
      {kPageAdvanced, 11201, K::kRadio, "", "中速", "", "速度设置", 1, kSpeedSet,
       Choice(&P::UCSPEED, 1)},
      {kPageAdvanced, 11211, K::kRadio, "", "高速", "", "速度设置", 1, kSpeedSet,
       Choice(&P::UCSPEED, 2)},
      // Shown in blocks of 512 bytes.
      {kPageAdvanced, 10231, K::kDigits, "数据包数:", "", "", "USB参数", 0, "",
       Integer(&P::USBPACKAGESIZE)
           .Scaled(kUsbBlockBytes)
           .Clamp(kMinUsbPackageBytes, kMaxUsbPackageBytes)},
      {kPageAdvanced, 10311, K::kDigits, "超时值:", "", "", "USB参数", 0, "",
       Integer(&P::USBTIMEOUT)},
      // "出厂设置"
      {kPageFactory, 11232, K::kCheck, "", "启用", "", "", 0, "", Check(&P::FACTORYRESTOREENABLE)},
      {kPageFactory, 10945, K::kEdit, "最大边界:", "", "栅格", "", 0, "",
       Integer(&P::FACTORYWIDTHMAX)},
      {kPageFactory, 10906, K::kEdit, "待机超时值:", "", "", "", 0, "",
       Integer(&P::FACTORYIDLETIMEOUT)},
      {kPageFactory, 10923, K::kEdit, "打印超时值:", "", "", "", 0, "",
       Integer(&P::FACTORYPRINTTIMEOUT)},
      {kPageFactory, 10946, K::kEdit, "边界补偿值:", "", "", "", 0, "", Integer(&P::XSIDECORRECT)},
      {kPageFactory, 10915, K::kEdit, "光栅分频系数:", "", "", "", 0, "", Integer(&P::rasterRatio)},
      {kPageFactory, 11023, K::kRadio, "", "四线码盘", "", "", 1, kEncoderSet,
       Choice(&P::encoderType, 3).Then(EncoderKeepsResolution)},
      {kPageFactory, 11041, K::kRadio, "", "六线码盘", "", "", 1, kEncoderSet,
       Choice(&P::encoderType, 1).Then(EncoderKeepsResolution)},
      {kPageFactory, 11031, K::kRadio, "", "光栅尺", "", "", 1, kEncoderSet,
       Choice(&P::encoderType, 0).Then(EncoderKeepsResolution)},
      {kPageFactory, 11082, K::kRadio, "", "有屏", "", "显示屏设置", 2, "display",
       Choice(&P::FACTORYLCDTYPE, 0)},
      {kPageFactory, 11271, K::kRadio, "", "无屏", "", "显示屏设置", 2, "display",
       Choice(&P::FACTORYLCDTYPE, 1)},
      {kPageFactory, 1128, K::kRadio, "", "中文", "", "中英文菜单", 3, "language",
       Choice(&P::FACTORYMENULANGUAGE, 0)},
      {kPageFactory, 1129, K::kRadio, "", "英文", "", "中英文菜单", 3, "language",
       Choice(&P::FACTORYMENULANGUAGE, 1)},
  };
  // A reference to the static table, which lives until the program ends; callers keep pointers to
  // its rows.
  return controls;
}

FormValues FillSettingsForm(PrintConfig& config) {
  // This runs before filling so the correction box shows the selected speed's remembered value,
  // which is why the record is taken non-const.
  TakeSelectedSpeedCorrection(config);
  return FillRows(SettingsControls(), config);
}

void ReadBackSettingsForm(const FormValues& form, PrintConfig& c,
                          const std::function<void()>& startPointTooSmall) {
  // The speed remembers the correction in memory (filled in, taken over by a speed click
  // or applied with "设置"), not the box: a value typed and saved without "设置" is not
  // remembered.
  const int32_t correctionInMemory = c.EdLRCrcValue;
  // The rows go page by page; the encoder's row comes after the resolution's, which is
  // all that depends on the order among them.
  ReadRows(SettingsControls(), form, c, startPointTooSmall);
  // Runs after ReadRows so the fitted flags, columns A and the nozzle spacing are the values just
  // read.
  DeriveSecondColumns(c);
  // ENSPEED is the value just read from the check box, not the one the dialog opened with.
  if (c.ENSPEED) {
    if (int32_t* remembered = SelectedSpeedCorrection(c)) *remembered = correctionInMemory;
  }
  // Computed from the fields just read back, before the shared follow-up step.
  c.dotsPerUnit = DotsPerUnit(c);
  // Last, so the start offset and the kept-usable values are based on every read-back field.
  FollowReadBack(c);
}

std::string ChooseEncoder(PrintConfig& config, int radioId) {
  if (const SettingRow* encoder = RadioOf(kPageFactory, radioId, kEncoderSet)) {
    // The choice value is the encoder type itself (3, 1 or 0), so the lookup uses the clicked
    // encoder's stored resolution rather than the active one. Clicking 11041 makes the resolution
    // stored for type 1 active, then sets encoderType to 1.
    config.DPINumPerM = ResolutionOrDefault(*EncoderResolution(config, encoder->bind.choice));
    config.encoderType = encoder->bind.choice;
  }
  // Returned in every case; when the id is not an encoder radio, the box simply shows the
  // unchanged resolution.
  return IntegerText(config.DPINumPerM);
}

std::string ChooseSpeed(PrintConfig& config, int radioId, bool speedSelection) {
  if (const SettingRow* speed = RadioOf(kPageAdvanced, radioId, kSpeedSet)) {
    // UCSPEED is set first so that SelectedSpeedCorrection returns the slot of the newly clicked
    // speed.
    config.UCSPEED = speed->bind.choice;
    // speedSelection comes from the caller, so a check box the user ticked but has not saved
    // already counts here.
    if (speedSelection) config.EdLRCrcValue = *SelectedSpeedCorrection(config);
  }
  return IntegerText(config.EdLRCrcValue);
}

void FollowReadBack(PrintConfig& config) {
  // Derived from the start point just read, by either dialog.
  config.startOffsetDots = StartOffsetDots(config);
  // Nozzle counts, step base, rows per unit and scale ratios follow what was read.
  KeepEditedValuesUsable(config);
}

void TakeCorrectionValue(PrintConfig& config, std::string_view boxText) {
  // The box text is parsed directly, outside the rows, so no row limits or hooks apply to it.
  config.EdLRCrcValue = ParseIntText(boxText);
  CorrectionTaken(config);
}

void CorrectionTaken(PrintConfig& config) {
  // The same as the CorrectionAdds hook; unlike ReadBackSettingsForm, the value remembered for the
  // speed here is the new one, not the one that was in memory before.
  config.CrcAddorSub = 1;
  if (config.ENSPEED) {
    // With no slot for the selected speed, nothing is remembered.
    if (int32_t* remembered = SelectedSpeedCorrection(config)) *remembered = config.EdLRCrcValue;
  }
}

}  // namespace jetdesk
