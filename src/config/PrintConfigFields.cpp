/*
 * Builds, once per process, the table tying each config.ini key to its section, read form,
 * fallback, write format and the PrintConfig member that holds it, and derives from it a list of
 * the members themselves. BuildTable lays the entries out in save order. ConfigTable caches that
 * table, FindConfigEntry indexes it by name, and BuildFields keeps only the entries that name a
 * member, sorted into the order the members lie in a PrintConfig. FieldText turns any FieldRef
 * into display text, so ListConfigFields can pair each field name with its current value. Each
 * cache is a function-local static: the first call builds it and later calls share it.
 */
#include "config/PrintConfigFields.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "platform/ProgramPaths.h"
#include "plotfile/DxfOptions.h"

namespace jetdesk {

namespace {

// Section names of the fixed keys; entries made from kColumnArrays use their array's own name as
// section instead.
constexpr const char* kPrint = "PRINT";
constexpr const char* kPath = "PATH";
constexpr const char* kCtrParam = "CTRPARAM";
constexpr const char* kAutoWash = "AutoWash";
constexpr const char* kJournal = "JOURNAL";
constexpr const char* kDxf = "DXF";
constexpr const char* kWeb = "WEB";
constexpr const char* kNoSection = "";

// Value text of the Print_Line key, which has no member of its own: the name HeadName gives for
// the record's headType.
std::string HeadNameText(const PrintConfig& c) {
  return std::string(HeadName(c.headType));
}

// Value text of FACTORYRASTERRATIO, taken from FactoryRasterRatio(c) at save rather than from a
// member, since that entry's field is empty.
std::string PackedRasterRatio(const PrintConfig& c) {
  return std::to_string(FactoryRasterRatio(c));
}

// A key held by the field of the same name, written as "%d" or as `format`.
#define JD_KEY(section, name, form, fallback) \
  JD_KEY_AS(section, name, form, fallback, KeyFormat::Int)
// #name stringizes the member, so a key's name and the member it binds cannot drift apart; a
// misspelt key fails to compile because &PrintConfig::name must exist.
#define JD_KEY_AS(section, name, form, fallback, format)                \
  ConfigEntry {                                                         \
    section, #name, KeyForm::form, fallback, format, &PrintConfig::name \
  }
// A field no key stores.
#define JD_FIELD(name, form)                                                 \
  ConfigEntry {                                                              \
    kNoSection, #name, KeyForm::form, "", KeyFormat::Int, &PrintConfig::name \
  }

// The per-column arrays with the base of their names (also their sections).
struct ColumnArray {
  const char* name;                                         // name without the index
  std::array<int32_t, kNozzleColumns> PrintConfig::*array;  // the array
};
// The order here sets the order within each column index in the table: OpenStatus, then ValueX,
// then ValueY for column 0, before column 1 starts.
constexpr ColumnArray kColumnArrays[] = {
    {"JetPrintHeadOpenStatus", &PrintConfig::JetPrintHeadOpenStatus},
    {"JetPrintHeadValueX", &PrintConfig::JetPrintHeadValueX},
    {"JetPrintHeadValueY", &PrintConfig::JetPrintHeadValueY},
};

// Three parts in save order: the fixed keys up to ELineWidth, then the per-column keys, then the
// rest, which ends with the Derived fields so every key comes before every key-less field.
std::vector<ConfigEntry> BuildTable() {
  // kDefaultStepsPerMetre as text, shared as the fallback of the four DPINumPerM keys.
  const std::string resolution = std::to_string(kDefaultStepsPerMetre);
  std::vector<ConfigEntry> t = {
      JD_KEY(kPrint, PRINTAUTO, FlagNonZero, "0"),
      JD_KEY(kPrint, PRINTMIRROR, FlagNonZero, "0"),
      JD_KEY(kPrint, PRINTROTATION90, FlagNonZero, "0"),
      JD_KEY(kPrint, PRINTROTATION90_CLOCKWISE, FlagNonZero, "1"),
      JD_KEY(kPrint, PRINTROTATION90_UNCLOCKWISE, FlagNonZero, "0"),
      // The home folder stands in for the system drive's root as the first place to look.
      JD_KEY_AS(kPath, WORKPATH, Text, HomeDir().string(), KeyFormat::Text),
      JD_KEY_AS(kCtrParam, XSCALE_T, Real, "1", KeyFormat::Fixed4),
      JD_KEY_AS(kCtrParam, YSCALE_T, Real, "1", KeyFormat::Fixed4),
      JD_KEY_AS(kCtrParam, XSCALE_R, Real, "1", KeyFormat::Fixed4),
      JD_KEY_AS(kCtrParam, YSCALE_R, Real, "1", KeyFormat::Fixed4),
      JD_KEY(kCtrParam, DPINumPerM, Int, resolution),
      JD_KEY(kCtrParam, DPINumPerMDisk4, Int, resolution),
      JD_KEY(kCtrParam, DPINumPerMLinear, Int, resolution),
      JD_KEY(kCtrParam, DPINumPerMDisk6, Int, resolution),
      JD_KEY(kCtrParam, SpeedL, Int, "0"),
      JD_KEY(kCtrParam, SpeedM, Int, "0"),
      JD_KEY(kCtrParam, SpeedH, Int, "0"),
      JD_KEY(kCtrParam, JetPrintHead, Int, "1"),
      JD_KEY(kCtrParam, CrcAddorSub, Int, "1"),
      {kCtrParam,
       "Print_Line",
       KeyForm::Text,
       std::string(HeadName(kHeadHp45)),
       KeyFormat::Text,
       {},
       HeadNameText},
      JD_KEY(kCtrParam, EdStepB, IntText, "1096"),
      JD_KEY(kCtrParam, EdLRCrcValue, IntText, "0"),
      JD_KEY_AS(kCtrParam, EdLeftValue, Real, "300", KeyFormat::Fixed6),
      JD_KEY(kCtrParam, EdJumpValue, IntText, "0"),
      JD_KEY_AS(kCtrParam, EdLineSection, WrittenOnly, "", KeyFormat::Fixed4),
      JD_KEY(kCtrParam, ELineWidth, IntText, "2"),
  };
  // Index outer, array inner: the keys run JetPrintHeadOpenStatus0, JetPrintHeadValueX0,
  // JetPrintHeadValueY0, JetPrintHeadOpenStatus1 and so on, each in the section named by its
  // array; i = 3 with the ValueX array gives "JetPrintHeadValueX3".
  for (int i = 0; i < kNozzleColumns; ++i) {
    for (const ColumnArray& array : kColumnArrays) {
      t.push_back({array.name, array.name + std::to_string(i), KeyForm::Int, "0", KeyFormat::Int,
                   ColumnRef{array.array, i}});
    }
  }
  // Kept as a separate vector so the per-column keys can fall between the two fixed groups.
  std::vector<ConfigEntry> rest = {
      JD_KEY(kAutoWash, FlashJetPOS, Int, "0"),
      JD_KEY(kAutoWash, FlashJetTime, Int, "0"),
      JD_KEY(kAutoWash, WashBegin, Int, "0"),
      JD_KEY(kAutoWash, WashEnd, Int, "0"),
      JD_KEY(kAutoWash, WashCnt, Int, "0"),
      JD_KEY(kAutoWash, WashFreq, Int, "0"),
      JD_KEY(kAutoWash, WashEnable, Int, "0"),
      JD_KEY(kAutoWash, WashPass, Int, "0"),
      JD_KEY(kAutoWash, WaitPos, Int, "0"),
      JD_KEY_AS(kPrint, MAXWIDTH, Real, "180.0", KeyFormat::Fixed1),
      JD_KEY(kPrint, USBPACKAGESIZE, IntText, "64512"),
      JD_KEY(kPrint, USBTIMEOUT, IntText, "25"),
      JD_KEY(kPrint, JETPRINTHEADWIDTH, IntText, "29"),
      JD_KEY(kPrint, DATACOMPRESS, FlagNonZero, "0"),
      JD_KEY(kPrint, PLTFONTSIZE, IntText, "144"),
      JD_KEY(kPrint, UCSPEED, Int, "0"),
      JD_KEY(kCtrParam, EdLRCrcValueLow, Int, "0"),
      JD_KEY(kCtrParam, EdLRCrcValueMiddle, Int, "0"),
      JD_KEY(kCtrParam, EdLRCrcValueHigh, Int, "0"),
      JD_KEY(kPrint, ENSPEED, FlagOne, "0"),
      JD_KEY(kPrint, YIDLESPEED, IntText, "36000"),
      JD_KEY(kPrint, YSTARTSPEED, IntText, "28000"),
      JD_KEY(kPrint, YMAXSPEED, IntText, "16000"),
      JD_KEY(kPrint, YACCSPEED, IntText, "160"),
      JD_KEY(kPrint, YOFFSET, IntText, "30"),
      JD_KEY(kPrint, ENMOTORSETTING, FlagOne, "0"),
      JD_KEY(kPrint, XIDLESPEED, IntText, "3000"),
      JD_KEY(kPrint, XLOWSPEEDMIN, IntText, "2000"),
      JD_KEY(kPrint, XLOWSPEEDMAX, IntText, "1800"),
      JD_KEY(kPrint, XMIDSPEEDMIN, IntText, "2500"),
      JD_KEY(kPrint, XMIDSPEEDMAX, IntText, "1600"),
      JD_KEY(kPrint, XHIGHSPEEDMIN, IntText, "1500"),
      JD_KEY(kPrint, XHIGHSPEEDMAX, IntText, "1400"),
      JD_KEY(kPrint, XACC, IntText, "20"),
      JD_KEY(kPrint, XNOACC, IntText, "2"),
      JD_KEY(kPrint, XUNACC, IntText, "20"),
      JD_KEY(kPrint, XSIDECORRECT, IntText, "80"),
      JD_KEY(kPrint, ENXMOTORSETTING, FlagOne, "0"),
      JD_KEY(kPrint, BELTWIDTH, IntText, "3"),
      JD_KEY_AS(kPrint, USERNAME, Text, "", KeyFormat::Text),
      JD_KEY(kPrint, ENUSERNAME, FlagOne, "0"),
      JD_KEY(kPrint, XJUMP, IntText, "0"),
      JD_KEY(kPrint, FACTORYRESTOREENABLE, FlagOne, "0"),
      JD_KEY(kPrint, FACTORYWIDTHMAX, IntText, "30000"),
      JD_KEY(kPrint, FACTORYIDLETIMEOUT, IntText, "3000"),
      JD_KEY(kPrint, FACTORYPRINTTIMEOUT, IntText, "2000"),
      {kPrint, "FACTORYRASTERRATIO", KeyForm::IntText, "3", KeyFormat::Int, {}, PackedRasterRatio},
      JD_KEY(kPrint, FACTORYLCDTYPE, IntText, "0"),
      JD_KEY(kPrint, FACTORYMENULANGUAGE, IntText, "0"),
      // Whole numbers kept in floats; written truncated.
      JD_KEY(kPrint, STARTOFFSETXR, IntText, "0"),
      JD_KEY(kPrint, STARTOFFSETYR, IntText, "0"),
      JD_KEY(kPrint, STARTOFFSETXL, IntText, "0"),
      JD_KEY(kPrint, STARTOFFSETYL, IntText, "0"),
      JD_KEY(kPrint, DELETEFILE, IntText, "1"),
      // Longest drawing printed, metres. No marker comes near it; a stray coordinate in a
      // broken file does, and would print for hours.
      JD_KEY_AS(kPrint, MAXLENGTHM, Real, "100.0", KeyFormat::Fixed1),
      // What the print service does with the job journal: archive printed files, and
      // notice (and hold) files whose content printed lately.
      JD_KEY_AS(kJournal, ARCHIVEPATH, Text, "", KeyFormat::Text),
      JD_KEY(kJournal, ARCHIVEDAYS, Int, "30"),
      JD_KEY(kJournal, DUPLICATEDAYS, Int, "7"),
      JD_KEY(kJournal, HOLDDUPLICATES, FlagNonZero, "0"),
      // How DXF pattern files print: layers left out, the drill-hole mark, sew lines.
      JD_KEY_AS(kDxf, LEFTOUTLAYERS, Text, "", KeyFormat::Text),
      JD_KEY_AS(kDxf, DRILLMARKMM, Real, std::to_string(kDefaultDrillMarkMm), KeyFormat::Fixed1),
      JD_KEY(kDxf, SEWLINES, FlagNonZero, "1"),
      // The print service's web page and API: loopback only unless set otherwise.
      JD_KEY_AS(kWeb, LISTEN, Text, "127.0.0.1:8631", KeyFormat::Text),
      JD_KEY(kWeb, MAXUPLOADMB, Int, "256"),
      JD_FIELD(headType, Derived),
      JD_FIELD(nozzlesPerCartridge, Derived),
      JD_FIELD(nozzlesAllCartridges, Derived),
      JD_FIELD(firingSlots, Derived),
      JD_FIELD(firingSlotsAllCartridges, Derived),
      JD_FIELD(xScaleRatio, Derived),
      JD_FIELD(yScaleRatio, Derived),
      JD_FIELD(dotsPerUnit, Derived),
      JD_FIELD(rowsPerUnit, Derived),
      JD_FIELD(stepBaseAll, Derived),
      JD_FIELD(startOffsetDots, Derived),
      JD_FIELD(rasterRatio, Derived),
      JD_FIELD(encoderType, Derived),
  };
  // Appending after the loop keeps the per-column keys ahead of this group in save order.
  t.insert(t.end(), rest.begin(), rest.end());
  return t;
}

#undef JD_KEY
#undef JD_KEY_AS
#undef JD_FIELD

// Where a field lives in one record; the order of these addresses is the record's order.
struct FieldAddressOf {
  // The record whose member addresses are taken; only the addresses are used, never the values.
  const PrintConfig& config;
  // A key-less entry has no address; BuildFields filters those out before sorting, so this never
  // reaches the comparison.
  const void* operator()(std::monostate) const { return nullptr; }
  // An element's address lies inside its array, so the elements sort by index and sit where their
  // array sits in the record.
  const void* operator()(ColumnRef c) const { return &(config.*c.array)[c.index]; }
  template <typename Member>
  const void* operator()(Member PrintConfig::*m) const {
    return &(config.*m);
  }
};

// Address of the referenced value inside `config`, used only to order the fields.
const void* FieldAddress(const PrintConfig& config, const FieldRef& ref) {
  return std::visit(FieldAddressOf{config}, ref);
}

std::vector<ConfigField> BuildFields() {
  std::vector<ConfigField> fields;
  for (const ConfigEntry& entry : ConfigTable()) {
    // Entries with an empty field (Print_Line and FACTORYRASTERRATIO, written through `text`) give
    // no ConfigField; Derived entries stay because they name a member.
    if (!std::holds_alternative<std::monostate>(entry.field)) {
      fields.push_back({entry.name, entry.field});
    }
  }
  // One default PrintConfig serves as the probe: since all compared addresses belong to this one
  // object, their order is the members' layout order. std::less<const void*> gives the strict
  // total order on pointers that std::sort needs.
  static const PrintConfig probe;
  std::sort(fields.begin(), fields.end(), [](const ConfigField& a, const ConfigField& b) {
    return std::less<const void*>{}(FieldAddress(probe, a.ref), FieldAddress(probe, b.ref));
  });
  return fields;
}

std::string FieldText(const PrintConfig& config, const FieldRef& ref) {
  struct Visitor {
    const PrintConfig& config;
    // Not reached from ListConfigFields, since BuildFields drops every empty reference.
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(std::string PrintConfig::*m) const { return config.*m; }
    std::string operator()(float PrintConfig::*m) const {
      char text[64];
      // Nine significant digits are enough for any float to read back as the same value: 0.1f
      // shows as "0.100000001", and 180.0f as "180".
      std::snprintf(text, sizeof text, "%.9g", static_cast<double>(config.*m));
      return text;
    }
    std::string operator()(ColumnRef c) const { return std::to_string((config.*c.array)[c.index]); }
    // int{} makes a bool print as 0 or 1 and a uint8_t as a number rather than as a character.
    std::string operator()(bool PrintConfig::*m) const { return std::to_string(int{config.*m}); }
    std::string operator()(uint8_t PrintConfig::*m) const { return std::to_string(int{config.*m}); }
    std::string operator()(int32_t PrintConfig::*m) const { return std::to_string(config.*m); }
  };
  return std::visit(Visitor{config}, ref);
}

}  // namespace

const std::vector<ConfigEntry>& ConfigTable() {
  // Built on the first call. Later callers get the same vector, so the pointers FindConfigEntry
  // keeps into it stay valid for the program's life.
  static const std::vector<ConfigEntry> table = BuildTable();
  return table;
}

const ConfigEntry* FindConfigEntry(std::string_view name) {
  // The string_view keys point at the names held by the static table, which outlives the map. If
  // two entries share a name, emplace keeps the first.
  static const auto index = [] {
    std::unordered_map<std::string_view, const ConfigEntry*> byName;
    for (const ConfigEntry& entry : ConfigTable()) byName.emplace(entry.name, &entry);
    return byName;
  }();
  // The lookup is exact-case: "printauto" does not find PRINTAUTO.
  auto it = index.find(name);
  return it != index.end() ? it->second : nullptr;
}

const std::vector<ConfigField>& ConfigFields() {
  // Calls ConfigTable through BuildFields, so the table is built first if needed.
  static const std::vector<ConfigField> fields = BuildFields();
  return fields;
}

// One pair per ConfigField in record order, with values taken from the record rather than written
// in the file's formats: MAXWIDTH 180 lists as "180", not "180.0".
std::vector<std::pair<std::string, std::string>> ListConfigFields(const PrintConfig& config) {
  std::vector<std::pair<std::string, std::string>> list;
  for (const ConfigField& field : ConfigFields()) {
    list.emplace_back(field.name, FieldText(config, field.ref));
  }
  return list;
}

}  // namespace jetdesk
