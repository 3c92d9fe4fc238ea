/*
 * Moves values between a PrintConfig and a FormValues through Binding descriptions attached to
 * SettingRows. Integer, Real, Text, Check and Choice create the bindings, and the chained
 * modifiers refine them, each returning a changed copy. FillRows writes fields into the form as
 * numbers or text. ReadRows takes them back through ReadNumber's scale and limits and
 * SetFieldNumber's conversion to the member's type, then runs any Then hook. FindRow and
 * UsableWhilePrinting tell which controls stay usable while a job prints.
 */
#include "config/SettingsBindings.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/Numeric.h"
#include "platform/TextCodec.h"

namespace jetdesk {
namespace {

// Merges several lambdas into one visitor, so std::visit can handle each FieldRef alternative with
// its own lambda.
template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
// Spelt out: clang 14 does not deduce an aggregate's template arguments by itself.
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

// The text field `field` names; every text row names one.
std::string PrintConfig::*TextMember(const FieldRef& field) {
  // std::get throws std::bad_variant_access if a text row's field is not a string member.
  return std::get<std::string PrintConfig::*>(field);
}

std::string ShownNumber(const Binding& bind, const PrintConfig& config) {
  // The field is divided by scale for display. A negative decimals value shows a truncated
  // integer: with scale 10, both 2500 and 2505 show as "250".
  const double shown = FieldNumber(config, bind.field) / bind.scale;
  return bind.decimals < 0 ? IntegerText(TruncateToInt32(shown))
                           : RealText(static_cast<float>(shown), bind.decimals);
}

// The number of an edit box in the field's unit, within the row's limits.
double ReadNumber(const SettingRow& row, const FormValues& form,
                  const std::function<void()>& warn) {
  const Binding& bind = row.bind;
  // Integers are multiplied back by scale, undoing ShownNumber, so 250 with scale 10 stores 2500;
  // reals are read unscaled.
  const double read = bind.value == ValueKind::kInteger
                          ? static_cast<double>(form.Integer(row.Control())) * bind.scale
                          : double{form.Real(row.Control())};
  // Clamp turns 25 with limits 1 to 10 into 10; ZeroGives replaces exactly 0 with the fallback;
  // WarnBelow calls `warn` when the value is below min and `warn` is set, but keeps the value as
  // read.
  switch (bind.limit) {
    case Limit::kNone:
      return read;
    case Limit::kClamp:
      return std::clamp(read, bind.min, bind.max);
    case Limit::kZeroGives:
      return read == 0 ? bind.fallback : read;
    case Limit::kWarnBelow:
      if (read < bind.min && warn) warn();
      return read;
  }
  // Reached only if `limit` holds a value outside the enum.
  return read;
}

}  // namespace

// Each modifier changes a copy and leaves *this alone, so chains such as Integer(f).Clamp(1, 10)
// build a binding step by step. Clamp, ZeroGives and WarnBelow all set `limit`, so in a chain the
// last of them wins.
Binding Binding::Shown(int shownDecimals) const {
  Binding b = *this;
  b.decimals = shownDecimals;
  return b;
}

Binding Binding::Scaled(int32_t factor) const {
  Binding b = *this;
  b.scale = factor;
  return b;
}

Binding Binding::Clamp(double lowest, double highest) const {
  Binding b = *this;
  b.limit = Limit::kClamp;
  b.min = lowest;
  b.max = highest;
  return b;
}

Binding Binding::ZeroGives(double replacement) const {
  Binding b = *this;
  b.limit = Limit::kZeroGives;
  b.fallback = replacement;
  return b;
}

Binding Binding::WarnBelow(double lowest) const {
  Binding b = *this;
  b.limit = Limit::kWarnBelow;
  b.min = lowest;
  return b;
}

Binding Binding::ShownOnly() const {
  Binding b = *this;
  b.shownOnly = true;
  return b;
}

Binding Binding::WhilePrinting() const {
  Binding b = *this;
  b.whilePrinting = true;
  return b;
}

Binding Binding::Then(void (*after)(PrintConfig&)) const {
  Binding b = *this;
  b.taken = after;
  return b;
}

Binding Integer(FieldRef field) {
  return {.field = field, .value = ValueKind::kInteger};
}

Binding Real(FieldRef field, int decimals) {
  return {.field = field, .value = ValueKind::kReal, .decimals = decimals};
}

Binding Text(FieldRef field, size_t maxChars) {
  return {.field = field, .value = ValueKind::kText, .maxChars = maxChars};
}

Binding Check(FieldRef field) {
  return {.field = field, .value = ValueKind::kCheck};
}

Binding Choice(FieldRef field, int32_t value) {
  return {.field = field, .value = ValueKind::kChoice, .choice = value};
}

// A binding with no field and no value: it only marks a button as usable, or not, while a job
// prints.
Binding Usable(bool whilePrinting) {
  Binding b;
  b.whilePrinting = whilePrinting;
  return b;
}

// Text members and empty references read as 0. The generic lambda covers the bool, uint8_t,
// int32_t and float members, and an element is read through its array and index.
double FieldNumber(const PrintConfig& config, const FieldRef& field) {
  return std::visit(
      Overloaded{
          [](std::monostate) { return 0.0; },
          [](std::string PrintConfig::*) { return 0.0; },
          [&config](ColumnRef column) {
            return static_cast<double>((config.*column.array)[static_cast<size_t>(column.index)]);
          },
          [&config](auto PrintConfig::*member) { return static_cast<double>(config.*member); },
      },
      field);
}

// The value is converted by member type: a bool is true for any nonzero; a uint8_t is clamped to
// 0–255 and truncated, so 300 stores 255 and 12.7 stores 12; int32_t members and elements go
// through TruncateToInt32; text members and empty references ignore the value.
void SetFieldNumber(PrintConfig& config, const FieldRef& field, double value) {
  std::visit(Overloaded{
                 [](std::monostate) {},
                 [](std::string PrintConfig::*) {},
                 [&](bool PrintConfig::*member) { config.*member = value != 0; },
                 [&](uint8_t PrintConfig::*member) {
                   config.*member = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
                 },
                 [&](int32_t PrintConfig::*member) { config.*member = TruncateToInt32(value); },
                 [&](float PrintConfig::*member) { config.*member = static_cast<float>(value); },
                 [&](ColumnRef column) {
                   (config.*column.array)[static_cast<size_t>(column.index)] =
                       TruncateToInt32(value);
                 },
             },
             field);
}

FormValues FillRows(const std::vector<SettingRow>& rows, const PrintConfig& config) {
  FormValues form;
  for (const SettingRow& row : rows) {
    const Binding& bind = row.bind;
    switch (bind.value) {
      // Rows without a value, such as buttons, leave the form untouched.
      case ValueKind::kNone:
        break;
      case ValueKind::kInteger:
      case ValueKind::kReal:
        form.SetText(row.Control(), ShownNumber(bind, config));
        break;
      case ValueKind::kText:
        form.SetText(row.Control(), config.*TextMember(bind.field));
        break;
      case ValueKind::kCheck:
        // A check box is ticked only for exactly 1, so a stored 2 shows unticked, and reading back
        // then stores 0.
        form.SetChecked(row.Control(), FieldNumber(config, bind.field) == 1);
        break;
      case ValueKind::kChoice:
        form.SetChecked(row.Control(), FieldNumber(config, bind.field) == bind.choice);
        break;
    }
  }
  return form;
}

void ReadRows(const std::vector<SettingRow>& rows, const FormValues& form, PrintConfig& config,
              const std::function<void()>& warn) {
  // Radio sets (by page and name) whose first checked button has been taken.
  std::set<std::pair<int, std::string_view>> chosen;
  for (const SettingRow& row : rows) {
    const Binding& bind = row.bind;
    // Shown-only rows are filled but never written back, and their Then hook does not run.
    if (bind.shownOnly) continue;
    switch (bind.value) {
      case ValueKind::kNone:
        // continue rather than break, so a row without a value never runs a Then hook.
        continue;
      case ValueKind::kInteger:
      case ValueKind::kReal:
        SetFieldNumber(config, bind.field, ReadNumber(row, form, warn));
        break;
      case ValueKind::kText:
        config.*TextMember(bind.field) = Utf8Prefix(form.Text(row.Control()), bind.maxChars);
        break;
      case ValueKind::kCheck:
        SetFieldNumber(config, bind.field, form.Checked(row.Control()) ? 1 : 0);
        break;
      case ValueKind::kChoice:
        // In each (page, radioSet), only the first checked button in row order is stored;
        // unchecked buttons and later checked ones skip the hook as well. If none is checked, the
        // field keeps its old value.
        if (!form.Checked(row.Control()) || !chosen.insert({row.page, row.radioSet}).second) {
          continue;
        }
        SetFieldNumber(config, bind.field, bind.choice);
        break;
    }
    // The hook runs once this row's value is stored and before later rows are read, so it sees
    // earlier rows' new values but not later ones.
    if (bind.taken != nullptr) bind.taken(config);
  }
}

const SettingRow* FindRow(const std::vector<SettingRow>& rows, FormControl control) {
  const auto found = std::find_if(rows.begin(), rows.end(), [control](const SettingRow& row) {
    // Rows whose id is 0 are never found, whatever control they would name.
    return row.id != 0 && row.Control() == control;
  });
  return found == rows.end() ? nullptr : &*found;
}

bool UsableWhilePrinting(const std::vector<SettingRow>& rows, FormControl control) {
  const SettingRow* row = FindRow(rows, control);
  // A control with no row counts as not usable while printing.
  return row != nullptr && row->bind.whilePrinting;
}

}  // namespace jetdesk
