#pragma once
// The job journal as JSON, the same for `jetdesk-cli history --json` and the web API: one
// object per job and one per day's totals, keys in a fixed order.

#include <nlohmann/json.hpp>

#include "journal/JobJournal.h"

namespace jetdesk {

// Keys keep the order they are set in, so the output reads the same every time.
using OrderedJson = nlohmann::ordered_json;

// Local time with its offset, "2024-05-01T14:03:07+08:00".
std::string JsonLocalTime(int64_t epochMs);
// A job: id, file, contentHash, started, ended (null while running), result (null while
// running), reason, bandsAccepted, bandsTotal, paperM (to the millimetre), copies, startCm
// (to the hundredth), frames, resends, dots (per cartridge).
OrderedJson JobJson(const JobRow& row);
// A day's totals: day, jobs, paperM (to the millimetre), dots (per cartridge).
OrderedJson DayJson(const DayTotals& day);
// `json` as text; bytes that are not UTF-8 (a file name may hold any) become U+FFFD.
std::string JsonText(const OrderedJson& json);

}  // namespace jetdesk
