#include "config/PrintConfig.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "config/PrintConfigFields.h"
#include "platform/IniProfile.h"
#include "platform/Numeric.h"
#include "platform/ProgramPaths.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

namespace {

// Encoder resolutions at or below this are not believable and read as the default.
constexpr int32_t kLowestBadResolution = 1005;
// Paper covered by one nozzle column, mm. Fixed for the heads in use; never read back.
constexpr float kLineSectionMm = 12.5f;
constexpr int32_t kXaarNozzles = 128;
constexpr int32_t kXaarFiringSlots = 128;
constexpr std::string_view kXaarHeadName = "XAAR128PlusJetPrintHead";
constexpr std::string_view kHp45HeadName = "HP45JetPrintHead";
constexpr std::string_view kNoHeadName = "JetPrintHeadNull";
// A pause per packet longer than this would stall a job for hours and keep the print
// thread from noticing a cancel.
constexpr int32_t kMaxUsbTimeoutMs = 10000;
// Line width range of the quick settings dialog, dots.
constexpr int32_t kMinLineWidth = 1;
constexpr int32_t kMaxLineWidth = 10;
// Heaviest cleaning strength offered; wider leader bars only waste ink and paper.
constexpr int32_t kMaxBeltWidth = 48;
// Metres per millimetre, in double: the step figures are computed in double from here.
constexpr double kMetresPerMillimetre = 0.001;

const ConfigEntry& EntryOf(std::string_view key) {
  return *FindConfigEntry(key);
}

// Reads one key in its integer-valued form (flags as 0 or 1).
int32_t ReadInteger(const IniProfile& ini, const ConfigEntry& d) {
  switch (d.form) {
    case KeyForm::FlagNonZero:
      return ini.ReadInt(d.section, d.name, ParseIntText(d.fallback)) != 0;
    case KeyForm::FlagOne:
      return ini.ReadInt(d.section, d.name, ParseIntText(d.fallback)) == 1;
    case KeyForm::Int:
      return ini.ReadInt(d.section, d.name, ParseIntText(d.fallback));
    case KeyForm::IntText:
      return ParseIntText(ini.ReadString(d.section, d.name, d.fallback));
    default:
      return 0;
  }
}

int32_t ReadInteger(const IniProfile& ini, std::string_view key) {
  return ReadInteger(ini, EntryOf(key));
}

std::string ReadText(const IniProfile& ini, std::string_view key) {
  const ConfigEntry& d = EntryOf(key);
  return ini.ReadString(d.section, d.name, d.fallback);
}

// Reads one key into its field; entries without a key or without a field are left.
void ReadKey(const IniProfile& ini, PrintConfig& c, const ConfigEntry& d) {
  if (!d.HasKey() || d.form == KeyForm::WrittenOnly) return;
  if (auto* text = std::get_if<std::string PrintConfig::*>(&d.field)) {
    c.** text = ini.ReadString(d.section, d.name, d.fallback);
  } else if (auto* real = std::get_if<float PrintConfig::*>(&d.field)) {
    c.** real = d.form == KeyForm::Real
                    ? ParseRealText(ini.ReadString(d.section, d.name, d.fallback))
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

// The field's value as a number, for the numeric formats.
double NumericValue(const PrintConfig& c, const FieldRef& field) {
  if (auto* real = std::get_if<float PrintConfig::*>(&field)) return static_cast<double>(c.**real);
  if (auto* flag = std::get_if<bool PrintConfig::*>(&field)) return c.**flag ? 1 : 0;
  if (auto* byte = std::get_if<uint8_t PrintConfig::*>(&field)) return c.**byte;
  if (auto* integer = std::get_if<int32_t PrintConfig::*>(&field)) return c.**integer;
  if (auto* column = std::get_if<ColumnRef>(&field)) return (c.*column->array)[column->index];
  return 0;
}

std::string ValueText(const PrintConfig& c, const ConfigEntry& d) {
  if (d.text != nullptr) return d.text(c);
  if (auto* text = std::get_if<std::string PrintConfig::*>(&d.field)) return c.**text;
  double value = NumericValue(c, d.field);
  char buffer[64];
  switch (d.format) {
    case KeyFormat::Fixed1:
      std::snprintf(buffer, sizeof buffer, "%0.1f", value);
      break;
    case KeyFormat::Fixed4:
      std::snprintf(buffer, sizeof buffer, "%0.4f", value);
      break;
    case KeyFormat::Fixed6:
      std::snprintf(buffer, sizeof buffer, "%f", value);
      break;
    default:
      std::snprintf(buffer, sizeof buffer, "%d", TruncateToInt32(value));
      break;
  }
  return buffer;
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

// Rounds down to whole USB blocks within the range the link can announce.
int32_t UsableUsbPackage(int32_t bytes) {
  return std::clamp(bytes / kUsbBlockBytes * kUsbBlockBytes, kMinUsbPackageBytes,
                    kMaxUsbPackageBytes);
}

}  // namespace

int32_t ResolutionOrDefault(int32_t stepsPerMetre) {
  return stepsPerMetre <= kLowestBadResolution ? kDefaultStepsPerMetre : stepsPerMetre;
}

std::string_view HeadName(uint8_t headType) {
  return headType == kHeadXaar128 ? kXaarHeadName
         : headType == kHeadHp45  ? kHp45HeadName
                                  : kNoHeadName;
}

float DotsPerUnit(const PrintConfig& c) {
  return static_cast<float>(static_cast<double>(static_cast<float>(c.DPINumPerM) * kMmPerPlotUnit) *
                            kMetresPerMillimetre);
}

float RowsPerUnit(const PrintConfig& c) {
  float perUnit = static_cast<float>(c.nozzlesAllCartridges) /
                  (static_cast<float>(kPlotUnitsPerMm * c.JetPrintHead) * c.EdLineSection);
  return std::isfinite(perUnit) ? perUnit : 0.0f;
}

int32_t StartOffsetDots(const PrintConfig& c) {
  double steps =
      static_cast<double>(c.EdLeftValue * static_cast<float>(c.DPINumPerM)) * kMetresPerMillimetre;
  return std::max(TruncateToInt32(steps), 0);
}

int32_t* SelectedSpeedCorrection(PrintConfig& c) {
  switch (c.UCSPEED) {
    case 0:
      return &c.EdLRCrcValueLow;
    case 1:
      return &c.EdLRCrcValueMiddle;
    case 2:
      return &c.EdLRCrcValueHigh;
    default:
      return nullptr;
  }
}

void TakeSelectedSpeedCorrection(PrintConfig& c) {
  if (!c.ENSPEED) return;
  if (const int32_t* remembered = SelectedSpeedCorrection(c)) c.EdLRCrcValue = *remembered;
}

int32_t* EncoderResolution(PrintConfig& c, int32_t encoder) {
  switch (encoder) {
    case 0:
      return &c.DPINumPerMLinear;
    case 1:
      return &c.DPINumPerMDisk6;
    case 3:
      return &c.DPINumPerMDisk4;
    default:
      return nullptr;
  }
}

int32_t StepBaseAll(const PrintConfig& c) {
  return TruncateToInt32(static_cast<double>(c.EdStepB) * c.JetPrintHead);
}

void KeepEditedValuesUsable(PrintConfig& c) {
  c.JetPrintHead = static_cast<uint8_t>(std::clamp<int>(c.JetPrintHead, 1, kMaxCartridges));
  ApplyHead(c, std::string(HeadName(c.headType)));
  c.stepBaseAll = StepBaseAll(c);
  c.rowsPerUnit = RowsPerUnit(c);
  c.ELineWidth = std::clamp(c.ELineWidth, kMinLineWidth, kMaxLineWidth);
  c.USBPACKAGESIZE = UsableUsbPackage(c.USBPACKAGESIZE);
  c.USBTIMEOUT = std::clamp(c.USBTIMEOUT, 0, kMaxUsbTimeoutMs);
  c.BELTWIDTH = std::clamp(c.BELTWIDTH, 0, kMaxBeltWidth);
  GuardScalePair(c.XSCALE_T, c.XSCALE_R);
  GuardScalePair(c.YSCALE_T, c.YSCALE_R);
  c.xScaleRatio = ScaleRatio(c.XSCALE_T, c.XSCALE_R);
  c.yScaleRatio = ScaleRatio(c.YSCALE_T, c.YSCALE_R);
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
  IniProfile ini(iniPath);
  PrintConfig& c = *this;
  // Every key goes to its field as read; the steps below then correct and derive, in a
  // fixed order because later ones use earlier results (the head count, UCSPEED, the
  // encoder type). Keys whose read value a field cannot keep are read again where used.
  for (const ConfigEntry& entry : ConfigTable()) ReadKey(ini, c, entry);
  // Scale correction.
  GuardScalePair(XSCALE_T, XSCALE_R);
  GuardScalePair(YSCALE_T, YSCALE_R);
  xScaleRatio = ScaleRatio(XSCALE_T, XSCALE_R);
  yScaleRatio = ScaleRatio(YSCALE_T, YSCALE_R);
  // Resolution from its own key.
  DPINumPerM = ResolutionOrDefault(DPINumPerM);
  dotsPerUnit = DotsPerUnit(c);
  // The nozzle mapping indexes two columns per cartridge of a four-slot holder and
  // divides by the cartridge count, so the count is kept within 1 … 4 (before it is cut
  // to 8 bits).
  JetPrintHead =
      static_cast<uint8_t>(std::clamp(ReadInteger(ini, "JetPrintHead"), 1, kMaxCartridges));
  // Head kind.
  ApplyHead(c, ReadText(ini, "Print_Line"));
  // Step base, left margin.
  stepBaseAll = StepBaseAll(c);
  startOffsetDots = StartOffsetDots(c);
  // A width of 0 would drop flat strokes and a huge one would stall the rasteriser.
  EdLineSection = kLineSectionMm;
  ELineWidth = std::clamp(ELineWidth, kMinLineWidth, kMaxLineWidth);
  // Rows per unit need the head and the line section.
  rowsPerUnit = RowsPerUnit(c);
  // The packet size divides the frame and is announced in 16 bits; the pause runs after
  // every packet.
  USBPACKAGESIZE = UsableUsbPackage(USBPACKAGESIZE);
  USBTIMEOUT = std::clamp(USBTIMEOUT, 0, kMaxUsbTimeoutMs);
  // The correction follows the selected speed.
  TakeSelectedSpeedCorrection(c);
  // The leader bar width is 3 × BELTWIDTH + 3 units, drawn one stroke per unit.
  BELTWIDTH = std::clamp(BELTWIDTH, 0, kMaxBeltWidth);
  // Factory values; a display type or language above 1 is not offered.
  int32_t packed = ReadInteger(ini, "FACTORYRASTERRATIO");
  rasterRatio = packed >> 2;  // arithmetic: the sign stays
  encoderType = packed & 3;
  if (FACTORYLCDTYPE > 1) FACTORYLCDTYPE = 0;
  if (FACTORYMENULANGUAGE > 1) FACTORYMENULANGUAGE = 0;
  // The active resolution is the selected encoder's. dotsPerUnit and startOffsetDots stay
  // as computed from the DPINumPerM key; the settings dialogs recompute them when they save.
  DPINumPerMDisk4 = ResolutionOrDefault(DPINumPerMDisk4);
  DPINumPerMLinear = ResolutionOrDefault(DPINumPerMLinear);
  DPINumPerMDisk6 = ResolutionOrDefault(DPINumPerMDisk6);
  if (const int32_t* resolution = EncoderResolution(c, encoderType)) DPINumPerM = *resolution;
  // A limit of 0 or below (an empty value) would refuse every drawing: it means the default.
  if (!(MAXLENGTHM > 0)) MAXLENGTHM = ParseRealText(EntryOf("MAXLENGTHM").fallback);
  return !ini.ReadFailed();
}

bool PrintConfig::Save(const std::filesystem::path& iniPath) const {
  // The user's configuration folder is only made by the first save.
  if (iniPath.has_parent_path() && !MakePrivateFolders(iniPath.parent_path())) return false;
  IniProfile ini(iniPath);
  for (const ConfigEntry& entry : ConfigTable()) {
    if (entry.HasKey()) ini.WriteString(entry.section, entry.name, ValueText(*this, entry));
  }
  return ini.Flush();
}

}  // namespace jetdesk
