// The settings dialogs' rules without widgets: what a dialog shows and then saves
// untouched is the configuration it was filled from, field for field, so no box is
// filled from one field and read back into another; each row alone gives its field back
// and keeps typed values within its limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "config/PrintConfigFields.h"
#include "config/QuickSettingsForm.h"
#include "config/SettingsBindings.h"
#include "config/SettingsDialogForm.h"

namespace jetdesk {
namespace {

std::map<std::string, std::string> Fields(const PrintConfig& config) {
  auto list = ListConfigFields(config);
  return {list.begin(), list.end()};
}

// A configuration in which every value a dialog shows differs from the others, and
// that saving keeps as it is (column B derived from A, whole end corrections, a usable
// packet size, the correction equal to the selected speed's).
PrintConfig DistinctValues() {
  PrintConfig c;
  c.Load("/nonexistent/config.ini");
  int32_t next = 101;
  for (const auto& [name, ref] : ConfigFields()) {
    if (const auto* field = std::get_if<int32_t PrintConfig::*>(&ref)) c.*(*field) = next++;
  }
  c.JetPrintHead = 3;
  c.ELineWidth = 7;
  c.JETPRINTHEADWIDTH = 29;
  for (size_t slot = 0; slot < 4; ++slot) {
    c.JetPrintHeadOpenStatus[2 * slot] = c.JetPrintHeadOpenStatus[2 * slot + 1] = slot != 1;
    c.JetPrintHeadValueX[2 * slot] = static_cast<int32_t>(500 + 100 * slot);
    c.JetPrintHeadValueX[2 * slot + 1] = c.JetPrintHeadValueX[2 * slot] - 29;
    c.JetPrintHeadValueY[2 * slot] = c.JetPrintHeadValueY[2 * slot + 1] =
        static_cast<int32_t>(slot);
  }
  c.JetPrintHeadValueX[3] = 42;  // slot 2 not fitted: column B is its own
  c.USBPACKAGESIZE = 40 * 512;
  c.USBTIMEOUT = 50;
  c.BELTWIDTH = 24;
  c.UCSPEED = 1;
  c.ENSPEED = true;
  c.EdLRCrcValue = c.EdLRCrcValueMiddle;
  c.CrcAddorSub = 1;
  c.encoderType = 1;
  c.DPINumPerM = c.DPINumPerMDisk6 = 7000;
  c.FACTORYLCDTYPE = 1;
  c.FACTORYMENULANGUAGE = 1;
  c.DELETEFILE = 1;
  c.MAXWIDTH = 181.0f;
  c.EdLeftValue = 120.0f;
  c.XSCALE_T = 100.25f;
  c.YSCALE_T = 99.5f;
  c.XSCALE_R = 100.5f;
  c.YSCALE_R = 98.75f;
  c.STARTOFFSETXR = 3;
  c.STARTOFFSETYR = 4;
  c.STARTOFFSETXL = 5;
  c.STARTOFFSETYL = 6;
  c.PRINTMIRROR = c.PRINTROTATION90_UNCLOCKWISE = c.ENMOTORSETTING = c.ENUSERNAME = true;
  c.WORKPATH = "/srv/markers/工作";
  c.USERNAME = "样板服饰";
  c.xScaleRatio = ScaleRatio(c.XSCALE_T, c.XSCALE_R);
  c.yScaleRatio = ScaleRatio(c.YSCALE_T, c.YSCALE_R);
  c.dotsPerUnit = DotsPerUnit(c);
  c.startOffsetDots = StartOffsetDots(c);
  KeepEditedValuesUsable(c);
  return c;
}

TEST(SettingsFormTest, SavingWhatWasFilledChangesNothing) {
  const PrintConfig before = DistinctValues();
  PrintConfig settings = before;
  ReadBackSettingsForm(FillSettingsForm(settings), settings, [] { FAIL() << "start point"; });
  EXPECT_EQ(Fields(settings), Fields(before));

  PrintConfig quick = before;
  ReadBackQuickForm(FillQuickForm(quick), quick, [] { FAIL() << "start point"; });
  EXPECT_EQ(Fields(quick), Fields(before));
}

struct Dialog {
  const char* name;                     // for messages
  const std::vector<SettingRow>& rows;  // its controls
};

std::vector<Dialog> Dialogs() {
  return {{"settings", SettingsControls()}, {"quick", QuickControls()}};
}

bool ReadBack(const SettingRow& row) {
  return row.bind.value != ValueKind::kNone && !row.bind.shownOnly;
}

bool SameField(const FieldRef& a, const FieldRef& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b);
        if constexpr (std::is_same_v<T, ColumnRef>) {
          return x.array == y.array && x.index == y.index;
        } else if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else {
          return x == y;
        }
      },
      a);
}

// The name of the field `ref` names, as the field listing calls it; "" for none.
std::string FieldName(const FieldRef& ref) {
  for (const ConfigField& field : ConfigFields()) {
    if (SameField(field.ref, ref)) return field.name;
  }
  return "";
}

// A value the row shows and reads back unchanged: whole, within its limits, a multiple of
// its scale.
double Probe(const Binding& bind) {
  if (bind.value == ValueKind::kChoice) return bind.choice;
  if (bind.value == ValueKind::kCheck) return 1;
  if (bind.value == ValueKind::kReal) return bind.decimals == 0 ? 123 : 123.5;
  const double whole = 7000.0 * bind.scale;
  return bind.limit == Limit::kClamp ? std::clamp(whole, bind.min, bind.max) : whole;
}

// Every row that is read back names a field, and within one dialog only the buttons of
// one radio set share a field.
TEST(SettingsFormTest, EachRowReadBackHasAFieldOfItsOwn) {
  for (const Dialog& dialog : Dialogs()) {
    std::map<std::string, std::string> owner;  // field name → radio set or control id
    for (const SettingRow& row : dialog.rows) {
      if (!ReadBack(row)) continue;
      const std::string name = FieldName(row.bind.field);
      ASSERT_FALSE(name.empty()) << dialog.name << " " << row.id;
      const std::string who = row.bind.value == ValueKind::kChoice
                                  ? std::string("set ") + row.radioSet
                                  : std::to_string(row.id);
      const auto [it, added] = owner.emplace(name, who);
      EXPECT_TRUE(added || (it->second == who && row.bind.value == ValueKind::kChoice))
          << dialog.name << ": " << name << " by " << who << " and " << it->second;
    }
  }
}

// Each row alone: filled from a value and read back into a record that held another, its
// field gets the value again; a check box also gives 0 back, and a radio button left
// unchecked keeps the field.
TEST(SettingsFormTest, EachRowGivesItsFieldBack) {
  for (const Dialog& dialog : Dialogs()) {
    for (const SettingRow& row : dialog.rows) {
      if (!ReadBack(row)) continue;
      const std::vector<SettingRow> alone = {row};
      const std::string where = std::string(dialog.name) + " " + std::to_string(row.id);
      if (row.bind.value == ValueKind::kText) {
        PrintConfig source = DistinctValues();
        source.*std::get<std::string PrintConfig::*>(row.bind.field) = "/srv/样板/工作";
        PrintConfig target = DistinctValues();
        ReadRows(alone, FillRows(alone, source), target, [] { FAIL() << "warned"; });
        EXPECT_EQ(Fields(target)[FieldName(row.bind.field)], "/srv/样板/工作") << where;
        continue;
      }
      std::vector<double> probes = {Probe(row.bind)};
      if (row.bind.value == ValueKind::kCheck) probes.push_back(0);
      for (const double probe : probes) {
        PrintConfig source = DistinctValues();
        SetFieldNumber(source, row.bind.field, probe);
        PrintConfig target = DistinctValues();
        SetFieldNumber(target, row.bind.field, probe == 1 ? 2 : 1);
        ReadRows(alone, FillRows(alone, source), target, [] { FAIL() << "warned"; });
        EXPECT_EQ(FieldNumber(target, row.bind.field), probe) << where;
      }
      if (row.bind.value == ValueKind::kChoice) {
        PrintConfig source = DistinctValues();
        SetFieldNumber(source, row.bind.field, row.bind.choice + 1);
        PrintConfig target = source;
        ReadRows(alone, FillRows(alone, source), target, [] { FAIL() << "warned"; });
        EXPECT_EQ(FieldNumber(target, row.bind.field), row.bind.choice + 1) << where;
      }
    }
  }
}

// What a typed value becomes when a dialog reads its rows back.
TEST(SettingsFormTest, TypedValuesAreKeptWithinEachRowsLimits) {
  const std::string longPath = "/" + std::string(299, 'p');
  struct Case {
    const std::vector<SettingRow>& rows;
    FormControl control;
    std::string typed;
    const char* field;
    std::string saved;
    bool warned;
  };
  const Case cases[] = {
      {SettingsControls(), {kPageAdvanced, 10231}, "3", "USBPACKAGESIZE", "2048", false},
      {SettingsControls(), {kPageAdvanced, 10231}, "125", "USBPACKAGESIZE", "64000", false},
      {SettingsControls(), {kPageAdvanced, 10231}, "126", "USBPACKAGESIZE", "64512", false},
      {SettingsControls(), {kPageAdvanced, 10231}, "200", "USBPACKAGESIZE", "64512", false},
      {SettingsControls(), {kPageAdvanced, 10231}, "", "USBPACKAGESIZE", "2048", false},
      {SettingsControls(), {kPageAdvanced, kResolutionBox}, "1005", "DPINumPerM", "6653", false},
      {SettingsControls(), {kPageAdvanced, kResolutionBox}, "1006", "DPINumPerM", "1006", false},
      {SettingsControls(), {kPagePrint, 10242}, "0", "XSCALE_T", "1", false},
      {SettingsControls(), {kPagePrint, 1030}, "abc", "XSCALE_R", "1", false},
      {SettingsControls(), {kPagePrint, 10051}, "-5", "XJUMP", "0", false},
      {SettingsControls(), {kPageAdvanced, 11111}, "123.9", "MAXWIDTH", "123", false},
      {SettingsControls(), {kPagePrint, 10942}, "-12", "STARTOFFSETYR", "-12", false},
      {SettingsControls(), {kPagePrint, 1004}, "79", "EdLeftValue", "79", true},
      {SettingsControls(), {kPagePrint, 1004}, "80", "EdLeftValue", "80", false},
      {SettingsControls(),
       {kPageOther, kWorkPathBox},
       longPath,
       "WORKPATH",
       longPath.substr(0, 98),
       false},
      {SettingsControls(),
       {kPageOther, 10905},
       longPath,
       "USERNAME",
       longPath.substr(0, 98),
       false},
      {QuickControls(), {0, kQuickLineWidth}, "0", "ELineWidth", "1", false},
      {QuickControls(), {0, kQuickLineWidth}, "25", "ELineWidth", "10", false},
      {QuickControls(), {0, kQuickLineWidth}, "7", "ELineWidth", "7", false},
      {QuickControls(), {0, kQuickPaperWidth}, "123.9", "MAXWIDTH", "123.900002", false},
      {QuickControls(), {0, kQuickStartPoint}, "79.5", "EdLeftValue", "79.5", true},
      {QuickControls(), {0, kQuickWorkPath}, longPath, "WORKPATH", longPath.substr(0, 258), false},
  };
  for (const Case& k : cases) {
    PrintConfig config = DistinctValues();
    FormValues form = FillRows(k.rows, config);
    form.SetText(k.control, k.typed);
    int warnings = 0;
    ReadRows(k.rows, form, config, [&warnings] { ++warnings; });
    EXPECT_EQ(Fields(config)[k.field], k.saved) << k.field << " typed " << k.typed;
    EXPECT_EQ(warnings, k.warned ? 1 : 0) << k.field << " typed " << k.typed;
  }
}

}  // namespace
}  // namespace jetdesk
