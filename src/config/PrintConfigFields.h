#pragma once
// The one table of PrintConfig: every config.ini key (its section, how it is read, its
// default, how it is written, the field that holds it) and every field no key stores.
// Load, save and the field listing all work from it, so a key is named in one place.
// A per-column array element is named like its config.ini key: the array name followed
// by the index, e.g. "JetPrintHeadValueX3".

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "config/PrintConfig.h"

namespace jetdesk {

// One element of a per-column array.
struct ColumnRef {
  std::array<int32_t, kNozzleColumns> PrintConfig::*array;  // which array
  int index;                                                // which column, 0 … 7
};

// Where a value lives in PrintConfig; monostate for none.
using FieldRef = std::variant<std::monostate, bool PrintConfig::*, uint8_t PrintConfig::*,
                              int32_t PrintConfig::*, float PrintConfig::*,
                              std::string PrintConfig::*, ColumnRef>;

// How a value comes to its field at load.
enum class KeyForm {
  FlagNonZero,  // integer; true when not 0
  FlagOne,      // integer; true only when exactly 1
  Int,          // integer from the profile integer reader
  IntText,      // text of up to 99 characters parsed as an integer
  Real,         // text of up to 99 characters parsed as a real
  Text,         // text of up to 99 characters
  WrittenOnly,  // a key never read
  Derived,      // no key: computed by load from other keys
};

// How a key's value is written to the file.
enum class KeyFormat { Int, Fixed1, Fixed4, Fixed6, Text };

struct ConfigEntry {
  const char* section;   // config.ini section; "" for a field no key stores
  std::string name;      // key name; the field's name where the field holds the key
  KeyForm form;          // how it is read
  std::string fallback;  // value used when the key is absent, as file text
  KeyFormat format;      // how it is written
  FieldRef field;        // the field that holds it; monostate for a key written by `text`
  std::string (*text)(const PrintConfig&) = nullptr;  // value text of a key without field

  // Whether config.ini has a key for this entry.
  bool HasKey() const { return form != KeyForm::Derived; }
};

// Every key in the order a save writes them (and a new file lists them), then the fields
// no key stores.
const std::vector<ConfigEntry>& ConfigTable();
// The entry called `name` (exact case); nullptr when there is none.
const ConfigEntry* FindConfigEntry(std::string_view name);

struct ConfigField {
  std::string name;  // the field's name (the config.ini key where it has one)
  FieldRef ref;      // where it lives
};

// All fields in record order.
const std::vector<ConfigField>& ConfigFields();
// Each field as (name, value text) in record order: text as it is, reals as "%.9g",
// integers and flags as "%d".
std::vector<std::pair<std::string, std::string>> ListConfigFields(const PrintConfig& config);

}  // namespace jetdesk
