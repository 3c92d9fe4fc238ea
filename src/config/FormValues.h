#pragma once
// What the controls of a settings dialog hold, without the widgets: the text of each edit
// box and the state of each check box and radio button, by page and control id. The
// dialogs fill their widgets from it and read them back into it; the rules that turn it
// into configuration values work on it alone.

#include <cstdint>
#include <map>
#include <string>

namespace jetdesk {

// One control of a dialog. Ids repeat across the pages of one dialog, so the page is
// part of the name.
struct FormControl {
  int page = 0;  // page of the dialog, from 0; 0 for a dialog without pages
  int id = 0;    // control id

  auto operator<=>(const FormControl&) const = default;
};

class FormValues {
 public:
  // The text of an edit box; empty when it was never set.
  const std::string& Text(FormControl control) const;
  void SetText(FormControl control, std::string text);
  // Whether a check box or radio button is checked; false when it was never set.
  bool Checked(FormControl control) const;
  void SetChecked(FormControl control, bool checked);

  // An edit box read as an integer: blanks, a sign and digits; anything else gives 0.
  int32_t Integer(FormControl control) const;
  // An edit box read as a real number; no number gives 0.
  float Real(FormControl control) const;

  const std::map<FormControl, std::string>& Texts() const { return texts_; }
  const std::map<FormControl, bool>& Checks() const { return checks_; }

 private:
  std::map<FormControl, std::string> texts_;  // edit boxes' texts (UTF-8)
  std::map<FormControl, bool> checks_;        // check boxes' and radio buttons' states
};

// `value` as "%d" writes it.
std::string IntegerText(int32_t value);
// `value` with `decimals` digits after the point, as "%0.2f" writes it for 2.
std::string RealText(float value, int decimals);

}  // namespace jetdesk
