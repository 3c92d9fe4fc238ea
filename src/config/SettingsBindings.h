#pragma once
// One row per control of a settings dialog: where it stands (page, id, texts, place),
// what kind of widget it is, and which field of PrintConfig it shows and saves, in which
// format and within which limits. Both dialogs fill their controls, read them back and
// keep the values usable through these rows, so a setting is added to a dialog by
// adding its row.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/FormValues.h"
#include "config/PrintConfig.h"
#include "config/PrintConfigFields.h"

namespace jetdesk {

// The kinds of control a dialog holds.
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

// How a control's content stands for its field.
enum class ValueKind : uint8_t {
  kNone,     // no field: buttons and headings
  kInteger,  // edit text read as an integer
  kReal,     // edit text read as a real number
  kText,     // edit text as it is
  kCheck,    // checked when the field is 1; read back as 1 or 0
  kChoice,   // radio: checked when the field is `choice`; the first checked of its set
             // gives the field its `choice`, none checked keeps the field
};

// What reading back does with a number outside the row's limits.
enum class Limit : uint8_t {
  kNone,       // taken as read
  kClamp,      // kept within min … max
  kZeroGives,  // 0 becomes `fallback`
  kWarnBelow,  // below min: taken all the same, after the dialog's warning
};

// How a control is bound to its field. Built with the functions below and refined with
// the chained setters, so a row reads as one line.
struct Binding {
  FieldRef field;                         // the field shown and saved; monostate for none
  ValueKind value = ValueKind::kNone;     // how the control stands for the field
  int decimals = -1;                      // shown with this many decimals; -1: "%d" truncated
  int32_t scale = 1;                      // shown as field ÷ scale, read back × scale
  Limit limit = Limit::kNone;             // what reading back does outside the limits
  double min = 0;                         // lowest usable (or unwarned) value, field's unit
  double max = 0;                         // highest usable value, in the field's unit
  double fallback = 0;                    // value that replaces a refused one (kZeroGives)
  size_t maxChars = 0;                    // characters a text keeps when read back
  int32_t choice = 0;                     // a radio button's value (kChoice)
  bool shownOnly = false;                 // filled but never read back
  bool whilePrinting = false;             // stays usable while a job prints
  void (*taken)(PrintConfig&) = nullptr;  // runs after the value was read back into the field

  Binding Shown(int shownDecimals) const;
  Binding Scaled(int32_t factor) const;
  Binding Clamp(double lowest, double highest) const;
  Binding ZeroGives(double replacement) const;
  Binding WarnBelow(double lowest) const;
  Binding ShownOnly() const;
  Binding WhilePrinting() const;
  Binding Then(void (*after)(PrintConfig&)) const;
};

// A field shown "%d" and read back as an integer.
Binding Integer(FieldRef field);
// A field shown with `decimals` decimals and read back as a real number.
Binding Real(FieldRef field, int decimals);
// A text field, of which reading back keeps the first `maxChars` characters.
Binding Text(FieldRef field, size_t maxChars);
// A flag shown by a check box (or a radio button of its own).
Binding Check(FieldRef field);
// One value of a field chosen among radio buttons.
Binding Choice(FieldRef field, int32_t value);
// No field; only whether it stays usable while a job prints.
Binding Usable(bool whilePrinting);

// One control as a dialog lays it out, and its binding.
struct SettingRow {
  int page;              // page of the dialog, from 0; 0 for a dialog without pages
  int id;                // control id (the widget's object name); 0 for a heading
  ControlKind kind;      // what it is
  const char* label;     // text before it (or the heading's text); "" for none
  const char* text;      // a check box's, radio button's or button's own text
  const char* unit;      // text after it; "" for none
  const char* group;     // title of the frame around it; "" for none
  int row;               // controls with the same row number (above 0) share a line
  const char* radioSet;  // radio buttons of one set exclude each other; "" otherwise
  Binding bind;          // the field it shows and saves

  FormControl Control() const { return {page, id}; }
};

// Each row's control filled from its field.
FormValues FillRows(const std::vector<SettingRow>& rows, const PrintConfig& config);
// Each row's control read back into its field, in the order of the rows, within the
// row's limits. `warn` is called for a value below a warning limit (and the value kept).
void ReadRows(const std::vector<SettingRow>& rows, const FormValues& form, PrintConfig& config,
              const std::function<void()>& warn);
// The row of `control`; null when there is none.
const SettingRow* FindRow(const std::vector<SettingRow>& rows, FormControl control);
// Whether `control` stays usable while a job prints.
bool UsableWhilePrinting(const std::vector<SettingRow>& rows, FormControl control);

// The value of a numeric or flag field, as a double (exact for every field type); 0 for
// a text or no field.
double FieldNumber(const PrintConfig& config, const FieldRef& field);
// Sets a numeric or flag field: integers truncated toward zero and saturated, flags true
// when not 0. Text and no field are left alone.
void SetFieldNumber(PrintConfig& config, const FieldRef& field, double value);

}  // namespace jetdesk
