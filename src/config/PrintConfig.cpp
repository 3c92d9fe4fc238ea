#include "config/PrintConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <unordered_map>

#include "config/PrintConfigFields.h"
#include "platform/IniProfile.h"
#include "platform/Numeric.h"
#include "platform/ProgramPaths.h"

namespace jetdesk {

namespace {

// Encoder resolutions at or below this are not believable and read as the default.
constexpr int32_t kLowestBadResolution = 1005;
constexpr int32_t kDefaultResolution = 6653;  // carriage steps per metre
// Paper covered by one nozzle column, mm. Fixed for the heads in use; never read back.
constexpr float kLineSectionMm = 12.5f;
constexpr int32_t kXaarNozzles = 128;
constexpr int32_t kXaarFiringSlots = 128;
constexpr int32_t kHp45Nozzles = 150;
constexpr int32_t kHp45FiringSlots = 154;
constexpr const char* kXaarHeadName = "XAAR128PlusJetPrintHead";
constexpr const char* kHp45HeadName = "HP45JetPrintHead";
constexpr const char* kNoHeadName = "JetPrintHeadNull";
// USB packets: whole multiples of the bulk packet size, within what the 16-bit length
// announcement can carry; the same range the settings dialog enforces.
constexpr int32_t kUsbBlock = 512;
constexpr int32_t kMinUsbPackage = 2048;
constexpr int32_t kMaxUsbPackage = 64512;
// A pause per packet longer than this would stall a job for hours and keep the print
// thread from noticing a cancel.
constexpr int32_t kMaxUsbTimeoutMs = 10000;
// Line width range of the quick settings dialog, dots.
constexpr int32_t kMinLineWidth = 1;
constexpr int32_t kMaxLineWidth = 10;
// Heaviest cleaning strength offered; wider leader bars only waste ink and paper.
constexpr int32_t kMaxBeltWidth = 48;
constexpr double kPerThousand = 0.001;  // metres per millimetre

constexpr const char* kPrint = "PRINT";
constexpr const char* kPath = "PATH";
constexpr const char* kCtrParam = "CTRPARAM";
constexpr const char* kAutoWash = "AutoWash";

// How a key's value is read from the file.
enum class Form {
  FlagNonZero,  // integer; true when not 0
  FlagOne,      // integer; true only when exactly 1
  Int,          // integer from the profile integer reader
  IntText,      // text of up to 99 characters parsed as an integer
  Real,         // text of up to 99 characters parsed as a real
  Text,         // text of up to 99 characters
  WrittenOnly,  // never read
};

// How a key's value is written to the file.
enum class Format { Int, Fixed1, Fixed4, Fixed6, Text };

struct KeyDef {
  const char* section;   // section name
  std::string key;       // key name
  Form form;             // how it is read
  std::string fallback;  // value used when the key is absent, as file text
  Format format;         // how it is written
  FieldRef field;        // the field that holds it; monostate when written by `text`
  std::string (*text)(const PrintConfig&) = nullptr;  // value text of a key without field
};

std::string HeadName(const PrintConfig& c) {
  return c.headType == kHeadXaar128 ? kXaarHeadName
         : c.headType == kHeadHp45  ? kHp45HeadName
                                    : kNoHeadName;
}

std::string PackedRasterRatio(const PrintConfig& c) {
  return std::to_string(FactoryRasterRatio(c));
}

KeyDef Key(const char* section, const char* key, Form form, const char* fallback,
           Format format = Format::Int) {
  return {section, key, form, fallback, format, FindConfigField(key)};
}

// Every key, in the order a save writes them (and a new file lists them).
std::vector<KeyDef> BuildKeyTable() {
  using F = Form;
  std::vector<KeyDef> t = {
      Key(kPrint, "PRINTAUTO", F::FlagNonZero, "0"),
      Key(kPrint, "PRINTMIRROR", F::FlagNonZero, "0"),
      Key(kPrint, "PRINTROTATION90", F::FlagNonZero, "0"),
      Key(kPrint, "PRINTROTATION90_CLOCKWISE", F::FlagNonZero, "1"),
      Key(kPrint, "PRINTROTATION90_UNCLOCKWISE", F::FlagNonZero, "0"),
      // The home folder stands in for the system drive's root as the first place to look.
      {kPath, "WORKPATH", F::Text, HomeDir().string(), Format::Text, &PrintConfig::WORKPATH},
      Key(kCtrParam, "XSCALE_T", F::Real, "1", Format::Fixed4),
      Key(kCtrParam, "YSCALE_T", F::Real, "1", Format::Fixed4),
      Key(kCtrParam, "XSCALE_R", F::Real, "1", Format::Fixed4),
      Key(kCtrParam, "YSCALE_R", F::Real, "1", Format::Fixed4),
      Key(kCtrParam, "DPINumPerM", F::Int, "6653"),
      Key(kCtrParam, "DPINumPerMDisk4", F::Int, "6653"),
      Key(kCtrParam, "DPINumPerMLinear", F::Int, "6653"),
      Key(kCtrParam, "DPINumPerMDisk6", F::Int, "6653"),
      Key(kCtrParam, "SpeedL", F::Int, "0"),
      Key(kCtrParam, "SpeedM", F::Int, "0"),
      Key(kCtrParam, "SpeedH", F::Int, "0"),
      Key(kCtrParam, "JetPrintHead", F::Int, "1"),
      Key(kCtrParam, "CrcAddorSub", F::Int, "1"),
      {kCtrParam, "Print_Line", F::Text, kHp45HeadName, Format::Text, {}, HeadName},
      Key(kCtrParam, "EdStepB", F::IntText, "1096"),
      Key(kCtrParam, "EdLRCrcValue", F::IntText, "0"),
      Key(kCtrParam, "EdLeftValue", F::Real, "300", Format::Fixed6),
      Key(kCtrParam, "EdJumpValue", F::IntText, "0"),
      Key(kCtrParam, "EdLineSection", F::WrittenOnly, "", Format::Fixed4),
      Key(kCtrParam, "ELineWidth", F::IntText, "2"),
  };
  for (int i = 0; i < kNozzleColumns; ++i) {
    for (const ColumnArray& array : kColumnArrays) {
      std::string name = array.name + std::to_string(i);
      t.push_back({array.name, name, F::Int, "0", Format::Int, ColumnRef{array.array, i}});
    }
  }
  for (const char* name : {"FlashJetPOS", "FlashJetTime", "WashBegin", "WashEnd", "WashCnt",
                           "WashFreq", "WashEnable", "WashPass", "WaitPos"}) {
    t.push_back(Key(kAutoWash, name, F::Int, "0"));
  }
  std::vector<KeyDef> rest = {
      Key(kPrint, "MAXWIDTH", F::Real, "180.0", Format::Fixed1),
      Key(kPrint, "USBPACKAGESIZE", F::IntText, "64512"),
      Key(kPrint, "USBTIMEOUT", F::IntText, "25"),
      Key(kPrint, "JETPRINTHEADWIDTH", F::IntText, "29"),
      Key(kPrint, "DATACOMPRESS", F::FlagNonZero, "0"),
      Key(kPrint, "PLTFONTSIZE", F::IntText, "144"),
      Key(kPrint, "UCSPEED", F::Int, "0"),
      Key(kCtrParam, "EdLRCrcValueLow", F::Int, "0"),
      Key(kCtrParam, "EdLRCrcValueMiddle", F::Int, "0"),
      Key(kCtrParam, "EdLRCrcValueHigh", F::Int, "0"),
      Key(kPrint, "ENSPEED", F::FlagOne, "0"),
      Key(kPrint, "YIDLESPEED", F::IntText, "36000"),
      Key(kPrint, "YSTARTSPEED", F::IntText, "28000"),
      Key(kPrint, "YMAXSPEED", F::IntText, "16000"),
      Key(kPrint, "YACCSPEED", F::IntText, "160"),
      Key(kPrint, "YOFFSET", F::IntText, "30"),
      Key(kPrint, "ENMOTORSETTING", F::FlagOne, "0"),
      Key(kPrint, "XIDLESPEED", F::IntText, "3000"),
      Key(kPrint, "XLOWSPEEDMIN", F::IntText, "2000"),
      Key(kPrint, "XLOWSPEEDMAX", F::IntText, "1800"),
      Key(kPrint, "XMIDSPEEDMIN", F::IntText, "2500"),
      Key(kPrint, "XMIDSPEEDMAX", F::IntText, "1600"),
      Key(kPrint, "XHIGHSPEEDMIN", F::IntText, "1500"),
      Key(kPrint, "XHIGHSPEEDMAX", F::IntText, "1400"),
      Key(kPrint, "XACC", F::IntText, "20"),
      Key(kPrint, "XNOACC", F::IntText, "2"),
      Key(kPrint, "XUNACC", F::IntText, "20"),
      Key(kPrint, "XSIDECORRECT", F::IntText, "80"),
      Key(kPrint, "ENXMOTORSETTING", F::FlagOne, "0"),
      Key(kPrint, "BELTWIDTH", F::IntText, "3"),
      Key(kPrint, "USERNAME", F::Text, "", Format::Text),
      Key(kPrint, "ENUSERNAME", F::FlagOne, "0"),
      Key(kPrint, "XJUMP", F::IntText, "0"),
      Key(kPrint, "FACTORYRESTOREENABLE", F::FlagOne, "0"),
      Key(kPrint, "FACTORYWIDTHMAX", F::IntText, "30000"),
      Key(kPrint, "FACTORYIDLETIMEOUT", F::IntText, "3000"),
      Key(kPrint, "FACTORYPRINTTIMEOUT", F::IntText, "2000"),
      {kPrint, "FACTORYRASTERRATIO", F::IntText, "3", Format::Int, {}, PackedRasterRatio},
      Key(kPrint, "FACTORYLCDTYPE", F::IntText, "0"),
      Key(kPrint, "FACTORYMENULANGUAGE", F::IntText, "0"),
      // Whole numbers kept in floats; written truncated.
      Key(kPrint, "STARTOFFSETXR", F::IntText, "0"),
      Key(kPrint, "STARTOFFSETYR", F::IntText, "0"),
      Key(kPrint, "STARTOFFSETXL", F::IntText, "0"),
      Key(kPrint, "STARTOFFSETYL", F::IntText, "0"),
      Key(kPrint, "DELETEFILE", F::IntText, "1"),
      // Longest drawing printed, metres. No marker comes near it; a stray coordinate in a
      // broken file does, and would print for hours.
      Key(kPrint, "MAXLENGTHM", F::Real, "100.0", Format::Fixed1),
  };
  t.insert(t.end(), rest.begin(), rest.end());
  return t;
}

const std::vector<KeyDef>& KeyTable() {
  static const std::vector<KeyDef> table = BuildKeyTable();
  return table;
}

const KeyDef& FindKey(std::string_view key) {
  static const KeyDef kNoKey{"", "", Form::WrittenOnly, "", Format::Int, {}};
  static const auto index = [] {
    std::unordered_map<std::string_view, const KeyDef*> byName;
    for (const KeyDef& d : KeyTable()) byName.emplace(d.key, &d);
    return byName;
  }();
  auto it = index.find(key);
  return it != index.end() ? *it->second : kNoKey;
}

// Reads one key in its integer-valued form (flags as 0 or 1).
int32_t ReadInteger(const IniProfile& ini, const KeyDef& d) {
  switch (d.form) {
    case Form::FlagNonZero:
      return ini.ReadInt(d.section, d.key, ParseIntText(d.fallback)) != 0;
    case Form::FlagOne:
      return ini.ReadInt(d.section, d.key, ParseIntText(d.fallback)) == 1;
    case Form::Int:
      return ini.ReadInt(d.section, d.key, ParseIntText(d.fallback));
    case Form::IntText:
      return ParseIntText(ini.ReadString(d.section, d.key, d.fallback));
    default:
      return 0;
  }
}

int32_t ReadInteger(const IniProfile& ini, std::string_view key) {
  return ReadInteger(ini, FindKey(key));
}

std::string ReadText(const IniProfile& ini, std::string_view key) {
  const KeyDef& d = FindKey(key);
  return ini.ReadString(d.section, d.key, d.fallback);
}

// Reads one key into its field.
void ReadKey(const IniProfile& ini, PrintConfig& c, const KeyDef& d) {
  if (d.form == Form::WrittenOnly) return;
  if (auto* text = std::get_if<std::string PrintConfig::*>(&d.field)) {
    c.** text = ini.ReadString(d.section, d.key, d.fallback);
  } else if (auto* real = std::get_if<float PrintConfig::*>(&d.field)) {
    c.** real = d.form == Form::Real ? ParseRealText(ini.ReadString(d.section, d.key, d.fallback))
                                     : static_cast<float>(ReadInteger(ini, d));
  } else if (auto* flag = std::get_if<bool PrintConfig::*>(&d.field)) {
    c.** flag = ReadInteger(ini, d) != 0;
  } else if (auto* byte = std::get_if<uint8_t PrintConfig::*>(&d.field)) {
    c.** byte = static_cast<uint8_t>(ReadInteger(ini, d));  // the low 8 bits, as stored
  } else if (auto* integer = std::get_if<int32_t PrintConfig::*>(&d.field)) {
    c.** integer = ReadInteger(ini, d);
  } else if (auto* column = std::get_if<ColumnRef>(&d.field)) {
    (c.*column->array)[column->index] = ReadInteger(ini, d);
  }
}

void ReadKeys(const IniProfile& ini, PrintConfig& c, std::initializer_list<std::string_view> keys) {
  for (std::string_view key : keys) ReadKey(ini, c, FindKey(key));
}

// The field's value as a number, for the numeric formats.
double NumericValue(const PrintConfig& c, const FieldRef& field) {
  if (auto* real = std::get_if<float PrintConfig::*>(&field)) return static_cast<double>(c.**real);
  if (auto* flag = std::get_if<bool PrintConfig::*>(&field)) return c.**flag ? 1 : 0;
  if (auto* byte = std::get_if<uint8_t PrintConfig::*>(&field)) return c.**byte;
  if (auto* integer = std::get_if<int32_t PrintConfig::*>(&field)) return c.**integer;
  if (auto* column = std::get_if<ColumnRef>(&field)) return (c.*column->array)[column->index];
  return 0;
}

std::string ValueText(const PrintConfig& c, const KeyDef& d) {
  if (d.text != nullptr) return d.text(c);
  if (auto* text = std::get_if<std::string PrintConfig::*>(&d.field)) return c.**text;
  double value = NumericValue(c, d.field);
  char buffer[64];
  switch (d.format) {
    case Format::Fixed1:
      std::snprintf(buffer, sizeof buffer, "%0.1f", value);
      break;
    case Format::Fixed4:
      std::snprintf(buffer, sizeof buffer, "%0.4f", value);
      break;
    case Format::Fixed6:
      std::snprintf(buffer, sizeof buffer, "%f", value);
      break;
    default:
      std::snprintf(buffer, sizeof buffer, "%d", TruncateToInt32(value));
      break;
  }
  return buffer;
}

int32_t ResolutionOrDefault(int32_t stepsPerMetre) {
  return stepsPerMetre <= kLowestBadResolution ? kDefaultResolution : stepsPerMetre;
}

// A scale length of 0 (or below, or one whose ratio does not exist) leaves no usable
// correction; both lengths of that axis become 1 so that anyone dividing them is safe.
void GuardScalePair(float& theoretical, float& measured) {
  if (!(theoretical > 0)) theoretical = 1.0f;
  if (!(measured > 0)) measured = 1.0f;
  float ratio = theoretical / measured;
  if (!std::isfinite(ratio) || !(ratio > 0)) theoretical = measured = 1.0f;
}

void ApplyHead(PrintConfig& c, const std::string& printLine) {
  bool xaar = printLine == kXaarHeadName;
  c.headType = xaar ? kHeadXaar128 : printLine == kHp45HeadName ? kHeadHp45 : kHeadUnknown;
  c.nozzlesPerCartridge = xaar ? kXaarNozzles : kHp45Nozzles;
  c.firingSlots = xaar ? kXaarFiringSlots : kHp45FiringSlots;
  c.nozzlesAllCartridges = c.JetPrintHead * c.nozzlesPerCartridge;
  c.firingSlotsAllCartridges = c.JetPrintHead * c.firingSlots;
}

void ApplySpeedCorrection(PrintConfig& c) {
  if (!c.ENSPEED) return;
  if (c.UCSPEED == 0) c.EdLRCrcValue = c.EdLRCrcValueLow;
  if (c.UCSPEED == 1) c.EdLRCrcValue = c.EdLRCrcValueMiddle;
  if (c.UCSPEED == 2) c.EdLRCrcValue = c.EdLRCrcValueHigh;
}

void SelectEncoderResolution(PrintConfig& c) {
  if (c.encoderType == 0) c.DPINumPerM = c.DPINumPerMLinear;
  if (c.encoderType == 1) c.DPINumPerM = c.DPINumPerMDisk6;
  if (c.encoderType == 3) c.DPINumPerM = c.DPINumPerMDisk4;
}

// Rounds down to whole USB blocks within the range the link can announce.
int32_t UsableUsbPackage(int32_t bytes) {
  return std::clamp(bytes / kUsbBlock * kUsbBlock, kMinUsbPackage, kMaxUsbPackage);
}

}  // namespace

float DotsPerUnit(const PrintConfig& c) {
  return static_cast<float>(static_cast<double>(static_cast<float>(c.DPINumPerM) * c.mmPerUnit) *
                            kPerThousand);
}

float RowsPerUnit(const PrintConfig& c) {
  float perUnit = static_cast<float>(c.nozzlesAllCartridges) /
                  (static_cast<float>(c.unitsPerMm * c.JetPrintHead) * c.EdLineSection);
  return std::isfinite(perUnit) ? perUnit : 0.0f;
}

int32_t StartOffsetDots(const PrintConfig& c) {
  double steps =
      static_cast<double>(c.EdLeftValue * static_cast<float>(c.DPINumPerM)) * kPerThousand;
  return std::max(TruncateToInt32(steps), 0);
}

int32_t FactoryRasterRatio(const PrintConfig& c) {
  return static_cast<int32_t>(static_cast<uint32_t>(c.rasterRatio) << 2 |
                              static_cast<uint32_t>(c.encoderType & 3));
}

float ScaleRatio(float theoretical, float measured) {
  float ratio = theoretical / measured;
  return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0f;
}

bool PrintConfig::Load(const std::filesystem::path& iniPath) {
  // The steps run in a fixed order because later ones use earlier results (the head
  // count, UCSPEED, the encoder type).
  IniProfile ini(iniPath);
  PrintConfig& c = *this;
  // 1-2: print switches and the work folder.
  ReadKeys(ini, c,
           {"PRINTAUTO", "PRINTMIRROR", "PRINTROTATION90", "PRINTROTATION90_CLOCKWISE",
            "PRINTROTATION90_UNCLOCKWISE", "WORKPATH"});
  // 3: scale correction.
  ReadKeys(ini, c, {"XSCALE_T", "YSCALE_T", "XSCALE_R", "YSCALE_R"});
  GuardScalePair(XSCALE_T, XSCALE_R);
  GuardScalePair(YSCALE_T, YSCALE_R);
  xScaleRatio = ScaleRatio(XSCALE_T, XSCALE_R);
  yScaleRatio = ScaleRatio(YSCALE_T, YSCALE_R);
  // 4: resolution from its own key.
  DPINumPerM = ResolutionOrDefault(ReadInteger(ini, "DPINumPerM"));
  dotsPerUnit = DotsPerUnit(c);
  // 5: the nozzle mapping indexes two columns per cartridge of a four-slot holder and
  // divides by the cartridge count, so the count is kept within 1 … 4.
  JetPrintHead =
      static_cast<uint8_t>(std::clamp(ReadInteger(ini, "JetPrintHead"), 1, kMaxCartridges));
  ReadKeys(ini, c, {"CrcAddorSub"});
  // 6: head kind.
  ApplyHead(c, ReadText(ini, "Print_Line"));
  // 7-9: step base, correction, left margin.
  ReadKeys(ini, c, {"EdStepB"});
  stepBaseAll = TruncateToInt32(static_cast<double>(EdStepB) * JetPrintHead);
  ReadKeys(ini, c, {"EdLRCrcValue", "EdLeftValue"});
  startOffsetDots = StartOffsetDots(c);
  // 10: a width of 0 would drop flat strokes and a huge one would stall the rasteriser.
  ReadKeys(ini, c, {"EdJumpValue"});
  EdLineSection = kLineSectionMm;
  ReadKeys(ini, c, {"ELineWidth", "SpeedL", "SpeedM", "SpeedH"});
  ELineWidth = std::clamp(ELineWidth, kMinLineWidth, kMaxLineWidth);
  // 11: rows per unit need the head and the line section.
  rowsPerUnit = RowsPerUnit(c);
  // 12: nozzle columns.
  for (int i = 0; i < kNozzleColumns; ++i) {
    for (const ColumnArray& array : kColumnArrays) {
      ReadKey(ini, c, FindKey(array.name + std::to_string(i)));
    }
  }
  // 13: cleaning values, kept for writing back.
  ReadKeys(ini, c,
           {"FlashJetPOS", "FlashJetTime", "WashBegin", "WashEnd", "WashCnt", "WashFreq",
            "WashPass", "WashEnable", "WaitPos"});
  // 14: the packet size divides the frame and is announced in 16 bits; the pause runs
  // after every packet.
  ReadKeys(ini, c,
           {"MAXWIDTH", "USBPACKAGESIZE", "USBTIMEOUT", "JETPRINTHEADWIDTH", "DATACOMPRESS",
            "PLTFONTSIZE", "UCSPEED"});
  USBPACKAGESIZE = UsableUsbPackage(USBPACKAGESIZE);
  USBTIMEOUT = std::clamp(USBTIMEOUT, 0, kMaxUsbTimeoutMs);
  // 15-16: the correction follows the selected speed.
  ReadKeys(ini, c, {"EdLRCrcValueLow", "EdLRCrcValueMiddle", "EdLRCrcValueHigh", "ENSPEED"});
  ApplySpeedCorrection(c);
  // 17: the leader bar width is 3 × BELTWIDTH + 3 units, drawn one stroke per unit.
  ReadKeys(ini, c,
           {"YIDLESPEED", "YSTARTSPEED", "YMAXSPEED", "YACCSPEED", "YOFFSET", "ENMOTORSETTING",
            "BELTWIDTH", "USERNAME", "ENUSERNAME"});
  BELTWIDTH = std::clamp(BELTWIDTH, 0, kMaxBeltWidth);
  // 18: carriage motor values.
  ReadKeys(ini, c,
           {"XJUMP", "XIDLESPEED", "XLOWSPEEDMIN", "XLOWSPEEDMAX", "XMIDSPEEDMIN", "XMIDSPEEDMAX",
            "XHIGHSPEEDMIN", "XHIGHSPEEDMAX", "XACC", "XNOACC", "XUNACC", "XSIDECORRECT",
            "ENXMOTORSETTING"});
  // 19: factory values; a display type or language above 1 is not offered.
  ReadKeys(ini, c, {"FACTORYWIDTHMAX", "FACTORYIDLETIMEOUT", "FACTORYPRINTTIMEOUT"});
  int32_t packed = ReadInteger(ini, "FACTORYRASTERRATIO");
  rasterRatio = packed >> 2;  // arithmetic: the sign stays
  encoderType = packed & 3;
  ReadKeys(ini, c, {"FACTORYLCDTYPE", "FACTORYMENULANGUAGE", "FACTORYRESTOREENABLE"});
  if (FACTORYLCDTYPE > 1) FACTORYLCDTYPE = 0;
  if (FACTORYMENULANGUAGE > 1) FACTORYMENULANGUAGE = 0;
  // 20-21: the active resolution is the selected encoder's. dotsPerUnit and
  // startOffsetDots stay as computed from the DPINumPerM key; the settings dialogs
  // recompute them when they save.
  DPINumPerMDisk4 = ResolutionOrDefault(ReadInteger(ini, "DPINumPerMDisk4"));
  DPINumPerMLinear = ResolutionOrDefault(ReadInteger(ini, "DPINumPerMLinear"));
  DPINumPerMDisk6 = ResolutionOrDefault(ReadInteger(ini, "DPINumPerMDisk6"));
  SelectEncoderResolution(c);
  // 22-23: end corrections (whole numbers kept as floats) and file deletion.
  ReadKeys(ini, c,
           {"STARTOFFSETXR", "STARTOFFSETYR", "STARTOFFSETXL", "STARTOFFSETYL", "DELETEFILE"});
  // A limit of 0 or below (an empty value) would refuse every drawing: it means the default.
  ReadKeys(ini, c, {"MAXLENGTHM"});
  if (!(MAXLENGTHM > 0)) MAXLENGTHM = ParseRealText(FindKey("MAXLENGTHM").fallback);
  return !ini.ReadFailed();
}

bool PrintConfig::Save(const std::filesystem::path& iniPath) const {
  IniProfile ini(iniPath);
  for (const KeyDef& d : KeyTable()) ini.WriteString(d.section, d.key, ValueText(*this, d));
  return ini.Flush();
}

}  // namespace jetdesk
