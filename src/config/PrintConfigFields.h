#pragma once
// Every field of PrintConfig by name, in record order, for listing and for the key table
// of config.ini. A per-column array element is named like its config.ini key: the array
// name followed by the index, e.g. "JetPrintHeadValueX3".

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

// The per-column arrays with the base of their names, in record order.
struct ColumnArray {
  const char* name;                                         // name without the index
  std::array<int32_t, kNozzleColumns> PrintConfig::*array;  // the array
};
inline constexpr ColumnArray kColumnArrays[] = {
    {"JetPrintHeadOpenStatus", &PrintConfig::JetPrintHeadOpenStatus},
    {"JetPrintHeadValueX", &PrintConfig::JetPrintHeadValueX},
    {"JetPrintHeadValueY", &PrintConfig::JetPrintHeadValueY},
};

struct ConfigField {
  std::string name;  // the field's name (the config.ini key where it has one)
  FieldRef ref;      // where it lives
};

// All fields in record order.
const std::vector<ConfigField>& ConfigFields();
// The field called `name` (exact case); monostate when there is none.
FieldRef FindConfigField(std::string_view name);
// Each field as (name, value text) in record order: text as it is, reals as "%.9g",
// integers and flags as "%d".
std::vector<std::pair<std::string, std::string>> ListConfigFields(const PrintConfig& config);

}  // namespace jetdesk
