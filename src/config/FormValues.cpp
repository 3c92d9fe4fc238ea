/*
 * Stores control states in two maps keyed by page and id. Unset controls read as empty text or
 * unchecked, and numeric reads parse the stored text with ParseIntText and ParseRealText.
 */
#include "config/FormValues.h"

#include <cstdio>
#include <utility>

#include "platform/IniProfile.h"

namespace jetdesk {

const std::string& FormValues::Text(FormControl control) const {
  // A static empty string lets a missing control return a reference without inserting into the
  // map, which keeps Text const.
  static const std::string kNone;
  const auto found = texts_.find(control);
  return found == texts_.end() ? kNone : found->second;
}

void FormValues::SetText(FormControl control, std::string text) {
  texts_[control] = std::move(text);
}

bool FormValues::Checked(FormControl control) const {
  const auto found = checks_.find(control);
  return found != checks_.end() && found->second;
}

void FormValues::SetChecked(FormControl control, bool checked) {
  checks_[control] = checked;
}

int32_t FormValues::Integer(FormControl control) const {
  return ParseIntText(Text(control));
}

float FormValues::Real(FormControl control) const {
  return ParseRealText(Text(control));
}

std::string IntegerText(int32_t value) {
  return std::to_string(value);
}

std::string RealText(float value, int decimals) {
  char buffer[64];
  // The precision comes from the argument; for example, 2.5f with 2 decimals gives "2.50".
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
  return buffer;
}

}  // namespace jetdesk
