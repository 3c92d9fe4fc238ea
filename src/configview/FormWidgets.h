#pragma once
// The widgets of a settings dialog by page and control id: made from the dialog's rows,
// filled from and read back into FormValues, and found by tests through their object
// names (the control ids).

#include <QString>
#include <map>

#include "config/FormValues.h"
#include "config/SettingsBindings.h"

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QWidget;

namespace jetdesk {

class FormWidgets {
 public:
  // Makes the widget `item` describes as a child of `parent` and keeps it; a heading
  // gives a label that is not kept. Radio buttons of one set share a button group.
  QWidget* Create(const SettingRow& item, QWidget* parent);
  // Keeps widgets made elsewhere.
  void AddEdit(FormControl control, QLineEdit* edit);
  void AddButton(FormControl control, QAbstractButton* button);

  // The edit box, check box, radio button or push button of `control`; null if none.
  QLineEdit* Edit(FormControl control) const;
  QAbstractButton* Button(FormControl control) const;

  // Every edit text and check state from `values`; controls it does not name keep theirs.
  void Fill(const FormValues& values);
  // Every edit text and check state.
  FormValues Read() const;
  // Enables the controls for which `usable` is true and disables the others.
  template <typename Usable>
  void EnableWhere(Usable&& usable);

 private:
  void SetEnabled(FormControl control, bool enabled);

  std::map<FormControl, QLineEdit*> edits_;          // edit boxes
  std::map<FormControl, QAbstractButton*> buttons_;  // check boxes, radios, push buttons
  std::map<QString, QButtonGroup*> radioSets_;       // by page and set name
};

template <typename Usable>
void FormWidgets::EnableWhere(Usable&& usable) {
  for (const auto& [control, edit] : edits_) SetEnabled(control, usable(control));
  for (const auto& [control, button] : buttons_) SetEnabled(control, usable(control));
}

// Text for a widget from the UTF-8 of the core.
inline QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

}  // namespace jetdesk
