#include "config/SettingsDialogForm.h"

#include <algorithm>
#include <array>

#include "platform/IniProfile.h"
#include "platform/Numeric.h"
#include "platform/TextCodec.h"

namespace jetdesk {
namespace {

// Characters the text boxes of the dialog keep.
constexpr size_t kTextBoxCharacters = 98;

// One holder slot's row on the first page: fitted, position, reverse offset.
struct CartridgeRow {
  int fitted;  // check box id
  int x;       // edit box id of JetPrintHeadValueX
  int y;       // edit box id of JetPrintHeadValueY
};
constexpr std::array<CartridgeRow, kMaxCartridges> kCartridgeRows = {{
    {1018, 1019, 1012},
    {1045, 1044, 1046},
    {1082, 1057, 1059},
    {1112, 1093, 1028},
}};

// A radio set: each button's id and the value it stands for.
struct RadioChoice {
  int id;         // radio button id
  int32_t value;  // the field's value when it is checked
};
constexpr std::array<RadioChoice, 4> kCartridgeCount = {
    {{1014, 1}, {1015, 2}, {1016, 3}, {1017, 4}}};
constexpr std::array<RadioChoice, 4> kCleaning = {
    {{11231, 3}, {11242, 12}, {11251, 24}, {11261, 48}}};
constexpr std::array<RadioChoice, 3> kSpeeds = {{{11021, 0}, {11201, 1}, {11211, 2}}};
constexpr std::array<RadioChoice, 3> kEncoders = {{{11023, 3}, {11041, 1}, {11031, 0}}};
constexpr std::array<RadioChoice, 2> kDisplays = {{{11082, 0}, {11271, 1}}};
constexpr std::array<RadioChoice, 2> kLanguages = {{{1128, 0}, {1129, 1}}};

// Edit boxes read as integers into fields of their own.
struct IntegerBox {
  int page;                     // SettingsPage
  int id;                       // edit box id
  int32_t PrintConfig::*field;  // where its value goes
};
// The paper-feed motor's boxes, then the carriage motor's, in the order saving reads them.
constexpr std::array<IntegerBox, 5> kPaperMotorBoxes = {{
    {kPageMotor, 10904, &PrintConfig::YIDLESPEED},
    {kPageMotor, 10914, &PrintConfig::YSTARTSPEED},
    {kPageMotor, 10922, &PrintConfig::YMAXSPEED},
    {kPageMotor, 10931, &PrintConfig::YACCSPEED},
    {kPageMotor, 10944, &PrintConfig::YOFFSET},
}};
constexpr std::array<IntegerBox, 10> kCarriageMotorBoxes = {{
    {kPageMotor, 1104, &PrintConfig::XIDLESPEED},
    {kPageMotor, 10952, &PrintConfig::XLOWSPEEDMIN},
    {kPageMotor, 10961, &PrintConfig::XLOWSPEEDMAX},
    {kPageMotor, 10973, &PrintConfig::XMIDSPEEDMIN},
    {kPageMotor, 10981, &PrintConfig::XMIDSPEEDMAX},
    {kPageMotor, 10992, &PrintConfig::XHIGHSPEEDMIN},
    {kPageMotor, 11001, &PrintConfig::XHIGHSPEEDMAX},
    {kPageMotor, 11012, &PrintConfig::XACC},
    {kPageMotor, 11022, &PrintConfig::XNOACC},
    {kPageMotor, 1103, &PrintConfig::XUNACC},
}};
// The factory page's boxes (XSIDECORRECT is read on its own, earlier).
constexpr std::array<IntegerBox, 4> kFactoryBoxes = {{
    {kPageFactory, 10945, &PrintConfig::FACTORYWIDTHMAX},
    {kPageFactory, 10906, &PrintConfig::FACTORYIDLETIMEOUT},
    {kPageFactory, 10923, &PrintConfig::FACTORYPRINTTIMEOUT},
    {kPageFactory, 10915, &PrintConfig::rasterRatio},
}};
// The end corrections of the print page, float fields shown as whole numbers.
struct EndCorrectionBox {
  int id;                     // edit box id
  float PrintConfig::*field;  // where its value goes
};
constexpr std::array<EndCorrectionBox, 4> kEndCorrections = {{
    {10941, &PrintConfig::STARTOFFSETXR},
    {10942, &PrintConfig::STARTOFFSETYR},
    {10943, &PrintConfig::STARTOFFSETXL},
    {10944, &PrintConfig::STARTOFFSETYL},
}};
// The scale lengths of the print page, in the order saving reads them.
constexpr std::array<EndCorrectionBox, 4> kScaleLengths = {{
    {10242, &PrintConfig::XSCALE_T},
    {10202, &PrintConfig::YSCALE_T},
    {1030, &PrintConfig::XSCALE_R},
    {10222, &PrintConfig::YSCALE_R},
}};

template <size_t N>
void FillRadios(FormValues& form, int page, const std::array<RadioChoice, N>& set, int32_t value) {
  for (const RadioChoice& choice : set) form.SetChecked({page, choice.id}, choice.value == value);
}

// The value of the first checked button of the set, in the order listed; `kept` when
// none is checked.
template <size_t N>
int32_t ReadRadios(const FormValues& form, int page, const std::array<RadioChoice, N>& set,
                   int32_t kept) {
  for (const RadioChoice& choice : set) {
    if (form.Checked({page, choice.id})) return choice.value;
  }
  return kept;
}

int32_t Flag(bool value) {
  return value ? 1 : 0;
}

float ScaleLengthOrOne(float length) {
  return length == 0 ? 1.0f : length;
}

}  // namespace

const std::vector<std::string>& SettingsPageTitles() {
  static const std::vector<std::string> titles = {"系统", "打印参数", "电机",
                                                  "其它", "高级",     "出厂设置"};
  return titles;
}

const std::vector<DialogControl>& SettingsControls() {
  using K = ControlKind;
  static const std::vector<DialogControl> controls = {
      // "系统"
      {kPageSystem, 1011, K::kDigits, "线宽:", "", "HPP", "", 0, ""},
      {kPageSystem, 1014, K::kRadio, "", "单喷", "", "HP45墨盒个数设置", 1, "heads"},
      {kPageSystem, 1015, K::kRadio, "", "双喷", "", "HP45墨盒个数设置", 1, "heads"},
      {kPageSystem, 1016, K::kRadio, "", "三喷", "", "HP45墨盒个数设置", 1, "heads"},
      {kPageSystem, 1017, K::kRadio, "", "四喷", "", "HP45墨盒个数设置", 1, "heads"},
      {kPageSystem, 0, K::kHeading, "启用       横向坐标     偏移补偿值", "", "", "", 0, ""},
      {kPageSystem, 1018, K::kCheck, "", "墨盒1", "", "", 2, ""},
      {kPageSystem, 1019, K::kEdit, "", "", "HPP", "", 2, ""},
      {kPageSystem, 1012, K::kEdit, "", "", "HPP", "", 2, ""},
      {kPageSystem, 1045, K::kCheck, "", "墨盒2", "", "", 3, ""},
      {kPageSystem, 1044, K::kEdit, "", "", "HPP", "", 3, ""},
      {kPageSystem, 1046, K::kEdit, "", "", "HPP", "", 3, ""},
      {kPageSystem, 1082, K::kCheck, "", "墨盒3", "", "", 4, ""},
      {kPageSystem, 1057, K::kEdit, "", "", "HPP", "", 4, ""},
      {kPageSystem, 1059, K::kEdit, "", "", "HPP", "", 4, ""},
      {kPageSystem, 1112, K::kCheck, "", "墨盒4", "", "", 5, ""},
      {kPageSystem, 1093, K::kEdit, "", "", "HPP", "", 5, ""},
      {kPageSystem, 1028, K::kEdit, "", "", "HPP", "", 5, ""},
      {kPageSystem, 1032, K::kDigits, "喷孔间距:", "", "HPP", "", 0, ""},
      {kPageSystem, 10031, K::kCheck, "", "启用压缩", "", "", 0, ""},
      {kPageSystem, kLineSectionBox, K::kHidden, "", "", "", "", 0, ""},
      // "打印参数"
      {kPagePrint, 10242, K::kEdit, "纵向理论长度:", "", "", "图形校正(厘米)", 1, ""},
      {kPagePrint, 10202, K::kEdit, "横向理论长度:", "", "", "图形校正(厘米)", 1, ""},
      {kPagePrint, 1030, K::kEdit, "纵向实际长度:", "", "", "图形校正(厘米)", 2, ""},
      {kPagePrint, 10222, K::kEdit, "横向实际长度:", "", "", "图形校正(厘米)", 2, ""},
      {kPagePrint, 1004, K::kEdit, "打印起始点:", "", "毫米", "", 3, ""},
      {kPagePrint, 10051, K::kEdit, "线条补偿因子:", "", "", "", 3, ""},
      {kPagePrint, 10941, K::kEdit, " 右端矫正范围:", "", "", "", 4, ""},
      {kPagePrint, 10942, K::kEdit, "矫正值:", "", "", "", 4, ""},
      {kPagePrint, 10943, K::kEdit, "左端矫正范围:", "", "", "", 5, ""},
      {kPagePrint, 10944, K::kEdit, "矫正值:", "", "", "", 5, ""},
      {kPagePrint, 1000, K::kCheck, "", "镜像", "", "", 6, ""},
      {kPagePrint, 1002, K::kCheck, "", "自动打印", "", "", 6, ""},
      {kPagePrint, 1003, K::kCheck, "", "打完删除", "", "", 6, ""},
      {kPagePrint, 1001, K::kCheck, "", "旋转90度", "", "", 7, ""},
      {kPagePrint, 1107, K::kRadio, "", "顺时针", "", "", 7, "rotation"},
      {kPagePrint, 11081, K::kRadio, "", "逆时针", "", "", 7, "rotation"},
      {kPagePrint, kCorrectionBox, K::kDigits, "", "", "HPP", "运行校验", 8, ""},
      {kPagePrint, kApplyCorrection, K::kButton, "", "设置", "", "运行校验", 8, ""},
      {kPagePrint, kCorrectionAdds, K::kRadio, "", "最远点增大", "", "运行校验", 8, "direction"},
      // "电机"
      {kPageMotor, 11222, K::kCheck, "", "启用", "", "走纸电机设置:", 0, ""},
      {kPageMotor, 10904, K::kEdit, "待机速度:", "", "", "走纸电机设置:", 1, ""},
      {kPageMotor, 10914, K::kEdit, "启动速度:", "", "", "走纸电机设置:", 1, ""},
      {kPageMotor, 10922, K::kEdit, "最大速度:", "", "", "走纸电机设置:", 2, ""},
      {kPageMotor, 10931, K::kEdit, "加速度:", "", "", "走纸电机设置:", 2, ""},
      {kPageMotor, 10944, K::kEdit, "补偿值:", "", "", "走纸电机设置:", 3, ""},
      {kPageMotor, 1130, K::kCheck, "", "启用", "", "X轴电机设置:", 0, ""},
      // The column titles stand over the range boxes, right of the labels' column.
      {kPageMotor, 0, K::kHeading, "", "", "", "X轴电机设置:", 4, ""},
      {kPageMotor, 0, K::kHeading, "最小值", "", "", "X轴电机设置:", 4, ""},
      {kPageMotor, 0, K::kHeading, "最大值", "", "", "X轴电机设置:", 4, ""},
      {kPageMotor, 10952, K::kEdit, "低速范围:", "", "", "X轴电机设置:", 5, ""},
      {kPageMotor, 10961, K::kEdit, "", "", "", "X轴电机设置:", 5, ""},
      {kPageMotor, 10973, K::kEdit, "中速范围:", "", "", "X轴电机设置:", 6, ""},
      {kPageMotor, 10981, K::kEdit, "", "", "", "X轴电机设置:", 6, ""},
      {kPageMotor, 10992, K::kEdit, "高速范围:", "", "", "X轴电机设置:", 7, ""},
      {kPageMotor, 11001, K::kEdit, "", "", "", "X轴电机设置:", 7, ""},
      {kPageMotor, 11012, K::kEdit, "加速增量:", "", "", "X轴电机设置:", 8, ""},
      {kPageMotor, 11022, K::kEdit, "匀速增量:", "", "", "X轴电机设置:", 8, ""},
      {kPageMotor, 1103, K::kEdit, "减速增量:", "", "", "X轴电机设置:", 9, ""},
      {kPageMotor, 1104, K::kEdit, "待机速度:", "", "", "X轴电机设置:", 9, ""},
      // "其它"
      {kPageOther, kWorkPathBox, K::kReadOnly, "数据文件目录：", "", "", "", 1, ""},
      {kPageOther, kBrowseWorkPath, K::kButton, "", "浏览", "", "", 1, ""},
      {kPageOther, 1033, K::kEdit, "字体大小:", "", "", "打印字体设置", 0, ""},
      {kPageOther, 11231, K::kRadio, "", "较轻", "", "墨盒清洗", 2, "cleaning"},
      {kPageOther, 11242, K::kRadio, "", "标准", "", "墨盒清洗", 2, "cleaning"},
      {kPageOther, 11251, K::kRadio, "", "加重", "", "墨盒清洗", 2, "cleaning"},
      {kPageOther, 11261, K::kRadio, "", "最重", "", "墨盒清洗", 2, "cleaning"},
      {kPageOther, 10905, K::kEdit, "厂商名称:", "", "", "机器信息", 3, ""},
      {kPageOther, 1101, K::kCheck, "", "输出", "", "机器信息", 3, ""},
      // "高级"
      {kPageAdvanced, kResolutionBox, K::kEdit, "[X]DPI/米:", "", "", "", 0, ""},
      {kPageAdvanced, 1009, K::kDigits, "步长基准:", "", "", "", 0, ""},
      {kPageAdvanced, 11111, K::kEdit, "最大宽度:", "", "厘米", "", 0, ""},
      {kPageAdvanced, kSpeedEnabled, K::kCheck, "", "启用", "", "速度设置", 0, ""},
      {kPageAdvanced, 11021, K::kRadio, "", "低速", "", "速度设置", 1, "speed"},
      {kPageAdvanced, 11201, K::kRadio, "", "中速", "", "速度设置", 1, "speed"},
      {kPageAdvanced, 11211, K::kRadio, "", "高速", "", "速度设置", 1, "speed"},
      {kPageAdvanced, 10231, K::kDigits, "数据包数:", "", "", "USB参数", 0, ""},
      {kPageAdvanced, 10311, K::kDigits, "超时值:", "", "", "USB参数", 0, ""},
      // "出厂设置"
      {kPageFactory, 11232, K::kCheck, "", "启用", "", "", 0, ""},
      {kPageFactory, 10945, K::kEdit, "最大边界:", "", "栅格", "", 0, ""},
      {kPageFactory, 10906, K::kEdit, "待机超时值:", "", "", "", 0, ""},
      {kPageFactory, 10923, K::kEdit, "打印超时值:", "", "", "", 0, ""},
      {kPageFactory, 10946, K::kEdit, "边界补偿值:", "", "", "", 0, ""},
      {kPageFactory, 10915, K::kEdit, "光栅分频系数:", "", "", "", 0, ""},
      {kPageFactory, 11023, K::kRadio, "", "四线码盘", "", "", 1, "encoder"},
      {kPageFactory, 11041, K::kRadio, "", "六线码盘", "", "", 1, "encoder"},
      {kPageFactory, 11031, K::kRadio, "", "光栅尺", "", "", 1, "encoder"},
      {kPageFactory, 11082, K::kRadio, "", "有屏", "", "显示屏设置", 2, "display"},
      {kPageFactory, 11271, K::kRadio, "", "无屏", "", "显示屏设置", 2, "display"},
      {kPageFactory, 1128, K::kRadio, "", "中文", "", "中英文菜单", 3, "language"},
      {kPageFactory, 1129, K::kRadio, "", "英文", "", "中英文菜单", 3, "language"},
  };
  return controls;
}

FormValues FillSettingsForm(PrintConfig& config) {
  TakeSelectedSpeedCorrection(config);
  const PrintConfig& c = config;
  FormValues form;
  const auto text = [&form](int page, int id, std::string value) {
    form.SetText({page, id}, std::move(value));
  };
  const auto check = [&form](int page, int id, bool value) { form.SetChecked({page, id}, value); };
  // "系统"
  text(kPageSystem, 1011, IntegerText(c.ELineWidth));
  FillRadios(form, kPageSystem, kCartridgeCount, c.JetPrintHead);
  for (size_t slot = 0; slot < kCartridgeRows.size(); ++slot) {
    const CartridgeRow& row = kCartridgeRows[slot];
    check(kPageSystem, row.fitted, c.JetPrintHeadOpenStatus[2 * slot] == 1);
    text(kPageSystem, row.x, IntegerText(c.JetPrintHeadValueX[2 * slot]));
    text(kPageSystem, row.y, IntegerText(c.JetPrintHeadValueY[2 * slot]));
  }
  text(kPageSystem, 1032, IntegerText(c.JETPRINTHEADWIDTH));
  check(kPageSystem, 10031, c.DATACOMPRESS);
  text(kPageSystem, kLineSectionBox, RealText(c.EdLineSection, 2));
  // "打印参数"
  for (const EndCorrectionBox& box : kScaleLengths)
    text(kPagePrint, box.id, RealText(c.*box.field, 2));
  text(kPagePrint, 1004, RealText(c.EdLeftValue, 0));
  text(kPagePrint, 10051, IntegerText(c.XJUMP));
  for (const EndCorrectionBox& box : kEndCorrections) {
    text(kPagePrint, box.id, IntegerText(TruncateToInt32(c.*box.field)));
  }
  check(kPagePrint, 1000, c.PRINTMIRROR);
  check(kPagePrint, 1002, c.PRINTAUTO);
  check(kPagePrint, 1003, c.DELETEFILE == 1);
  check(kPagePrint, 1001, c.PRINTROTATION90);
  check(kPagePrint, 1107, c.PRINTROTATION90_CLOCKWISE);
  check(kPagePrint, 11081, c.PRINTROTATION90_UNCLOCKWISE);
  text(kPagePrint, kCorrectionBox, IntegerText(c.EdLRCrcValue));
  check(kPagePrint, kCorrectionAdds, c.CrcAddorSub == 1);
  // "电机"
  check(kPageMotor, 11222, c.ENMOTORSETTING);
  for (const IntegerBox& box : kPaperMotorBoxes) text(box.page, box.id, IntegerText(c.*box.field));
  for (const IntegerBox& box : kCarriageMotorBoxes) {
    text(box.page, box.id, IntegerText(c.*box.field));
  }
  check(kPageMotor, 1130, c.ENXMOTORSETTING);
  // "其它"
  text(kPageOther, kWorkPathBox, c.WORKPATH);
  text(kPageOther, 1033, IntegerText(c.PLTFONTSIZE));
  FillRadios(form, kPageOther, kCleaning, c.BELTWIDTH);
  text(kPageOther, 10905, c.USERNAME);
  check(kPageOther, 1101, c.ENUSERNAME);
  // "高级"
  text(kPageAdvanced, kResolutionBox, IntegerText(c.DPINumPerM));
  text(kPageAdvanced, 1009, IntegerText(c.EdStepB));
  text(kPageAdvanced, 11111, RealText(c.MAXWIDTH, 1));
  check(kPageAdvanced, kSpeedEnabled, c.ENSPEED);
  FillRadios(form, kPageAdvanced, kSpeeds, c.UCSPEED);
  text(kPageAdvanced, 10231, IntegerText(c.USBPACKAGESIZE / kUsbBlockBytes));
  text(kPageAdvanced, 10311, IntegerText(c.USBTIMEOUT));
  // "出厂设置"
  check(kPageFactory, 11232, c.FACTORYRESTOREENABLE);
  text(kPageFactory, 10946, IntegerText(c.XSIDECORRECT));
  for (const IntegerBox& box : kFactoryBoxes) text(box.page, box.id, IntegerText(c.*box.field));
  FillRadios(form, kPageFactory, kEncoders, c.encoderType);
  FillRadios(form, kPageFactory, kDisplays, c.FACTORYLCDTYPE);
  FillRadios(form, kPageFactory, kLanguages, c.FACTORYMENULANGUAGE);
  return form;
}

void ReadBackSettingsForm(const FormValues& form, PrintConfig& c,
                          const std::function<void()>& startPointTooSmall) {
  const auto integer = [&form](int page, int id) { return form.Integer({page, id}); };
  const auto checked = [&form](int page, int id) { return form.Checked({page, id}); };
  // 1. "系统": the head, then each holder slot's column A and, when fitted, column B.
  c.ELineWidth = integer(kPageSystem, 1011);
  c.JetPrintHead =
      static_cast<uint8_t>(ReadRadios(form, kPageSystem, kCartridgeCount, c.JetPrintHead));
  c.JETPRINTHEADWIDTH = integer(kPageSystem, 1032);
  c.EdLineSection = form.Real({kPageSystem, kLineSectionBox});
  for (size_t slot = 0; slot < kCartridgeRows.size(); ++slot) {
    const CartridgeRow& row = kCartridgeRows[slot];
    const size_t a = 2 * slot;
    const size_t b = a + 1;
    c.JetPrintHeadOpenStatus[a] = Flag(checked(kPageSystem, row.fitted));
    c.JetPrintHeadValueX[a] = integer(kPageSystem, row.x);
    c.JetPrintHeadValueY[a] = integer(kPageSystem, row.y);
    if (c.JetPrintHeadOpenStatus[a] == 1) {
      c.JetPrintHeadOpenStatus[b] = 1;
      c.JetPrintHeadValueX[b] =
          TruncateToInt32(static_cast<double>(c.JetPrintHeadValueX[a]) - c.JETPRINTHEADWIDTH);
      c.JetPrintHeadValueY[b] = c.JetPrintHeadValueY[a];
    }
  }
  // 2. The end corrections.
  for (const EndCorrectionBox& box : kEndCorrections) {
    c.*box.field = static_cast<float>(integer(kPagePrint, box.id));
  }
  // 3. Compression.
  c.DATACOMPRESS = checked(kPageSystem, 10031);
  // 4. "高级".
  c.DPINumPerM = ResolutionOrDefault(integer(kPageAdvanced, kResolutionBox));
  c.dotsPerUnit = DotsPerUnit(c);
  c.EdStepB = integer(kPageAdvanced, 1009);
  c.MAXWIDTH = static_cast<float>(integer(kPageAdvanced, 11111));
  c.UCSPEED = ReadRadios(form, kPageAdvanced, kSpeeds, c.UCSPEED);
  c.ENSPEED = checked(kPageAdvanced, kSpeedEnabled);
  if (c.ENSPEED) {
    // The value in memory (filled in, taken over by a speed click or applied with
    // "设置"), not the box: a value typed and saved without "设置" is not remembered.
    if (int32_t* remembered = SelectedSpeedCorrection(c)) *remembered = c.EdLRCrcValue;
  }
  const int64_t packageBytes = int64_t{integer(kPageAdvanced, 10231)} * kUsbBlockBytes;
  c.USBPACKAGESIZE = static_cast<int32_t>(
      std::clamp<int64_t>(packageBytes, kMinUsbPackageBytes, kMaxUsbPackageBytes));
  c.USBTIMEOUT = integer(kPageAdvanced, 10311);
  // 5. "打印参数".
  TakeStartPoint(c, form.Real({kPagePrint, 1004}), startPointTooSmall);
  for (const EndCorrectionBox& box : kScaleLengths) {
    c.*box.field = ScaleLengthOrOne(form.Real({kPagePrint, box.id}));
  }
  c.XJUMP = std::max(integer(kPagePrint, 10051), 0);
  c.PRINTMIRROR = checked(kPagePrint, 1000);
  c.PRINTAUTO = checked(kPagePrint, 1002);
  c.PRINTROTATION90 = checked(kPagePrint, 1001);
  c.PRINTROTATION90_CLOCKWISE = checked(kPagePrint, 1107);
  c.PRINTROTATION90_UNCLOCKWISE = checked(kPagePrint, 11081);
  c.EdLRCrcValue = integer(kPagePrint, kCorrectionBox);
  c.CrcAddorSub = 1;
  // 6. "其它": the folder and the label size.
  c.WORKPATH = Utf8Prefix(form.Text({kPageOther, kWorkPathBox}), kTextBoxCharacters);
  c.PLTFONTSIZE = integer(kPageOther, 1033);
  // 7. "电机".
  for (const IntegerBox& box : kPaperMotorBoxes) c.*box.field = integer(box.page, box.id);
  c.ENMOTORSETTING = checked(kPageMotor, 11222);
  for (const IntegerBox& box : kCarriageMotorBoxes) c.*box.field = integer(box.page, box.id);
  // 8. Boundary compensation and the carriage motor's switch.
  c.XSIDECORRECT = integer(kPageFactory, 10946);
  c.ENXMOTORSETTING = checked(kPageMotor, 1130);
  // 9. "其它": cleaning and the maker's name.
  c.BELTWIDTH = ReadRadios(form, kPageOther, kCleaning, c.BELTWIDTH);
  c.USERNAME = Utf8Prefix(form.Text({kPageOther, 10905}), kTextBoxCharacters);
  c.ENUSERNAME = checked(kPageOther, 1101);
  // 10. "出厂设置": the checked encoder remembers the resolution now active.
  c.FACTORYRESTOREENABLE = checked(kPageFactory, 11232);
  for (const IntegerBox& box : kFactoryBoxes) c.*box.field = integer(box.page, box.id);
  for (const RadioChoice& encoder : kEncoders) {
    if (!checked(kPageFactory, encoder.id)) continue;
    c.encoderType = encoder.value;
    *EncoderResolution(c, encoder.value) = c.DPINumPerM;
    break;
  }
  c.FACTORYLCDTYPE = ReadRadios(form, kPageFactory, kDisplays, c.FACTORYLCDTYPE);
  c.FACTORYMENULANGUAGE = ReadRadios(form, kPageFactory, kLanguages, c.FACTORYMENULANGUAGE);
  // 11. Deleting printed files.
  c.DELETEFILE = Flag(checked(kPagePrint, 1003));
  // Nozzle counts, step base, rows per unit and scale ratios follow what was read.
  KeepEditedValuesUsable(c);
}

std::string ChooseEncoder(PrintConfig& config, int radioId) {
  for (const RadioChoice& encoder : kEncoders) {
    if (encoder.id != radioId) continue;
    config.DPINumPerM = ResolutionOrDefault(*EncoderResolution(config, encoder.value));
    config.encoderType = encoder.value;
  }
  return IntegerText(config.DPINumPerM);
}

std::string ChooseSpeed(PrintConfig& config, int radioId, bool speedSelection) {
  for (const RadioChoice& speed : kSpeeds) {
    if (speed.id != radioId) continue;
    config.UCSPEED = speed.value;
    if (speedSelection) config.EdLRCrcValue = *SelectedSpeedCorrection(config);
  }
  return IntegerText(config.EdLRCrcValue);
}

bool SettingsUsableWhilePrinting(FormControl control) {
  return control.page == kPagePrint &&
         (control.id == kCorrectionBox || control.id == kApplyCorrection ||
          control.id == kCorrectionAdds);
}

void TakeStartPoint(PrintConfig& config, float mm, const std::function<void()>& tooSmall) {
  config.EdLeftValue = mm;
  if (mm < kLowestStartPointMm && tooSmall) tooSmall();
  config.startOffsetDots = StartOffsetDots(config);
}

void TakeCorrectionValue(PrintConfig& config, std::string_view boxText) {
  config.CrcAddorSub = 1;
  config.EdLRCrcValue = ParseIntText(boxText);
  if (config.ENSPEED) {
    if (int32_t* remembered = SelectedSpeedCorrection(config)) *remembered = config.EdLRCrcValue;
  }
}

}  // namespace jetdesk
