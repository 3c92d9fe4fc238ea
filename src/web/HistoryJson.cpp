/*
 * Turns journal rows and day totals into ordered JSON objects, with times as local ISO text
 * carrying a colon in the offset and lengths rounded to fixed decimals. Absent end times and
 * results become JSON null. JsonText gives the compact text for the CLI and the web API.
 */
#include "web/HistoryJson.h"

#include <cmath>

#include "journal/JournalTexts.h"

namespace jetdesk {
namespace {

// strftime's form of JsonLocalTime, before the colon goes into the offset.
constexpr const char* kJsonTime = "%Y-%m-%dT%H:%M:%S%z";
// Decimals kept of paper lengths (millimetres) and start positions (as the remark shows).
constexpr int kPaperDecimals = 3;
constexpr int kStartDecimals = 2;

// Rounds half away from zero at `decimals` places: 1.23456 with 3 gives 1234.56, then 1235, then
// 1.235.
double Rounded(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;
}

// One array element per count, in the order DotCounts holds them.
OrderedJson DotsJson(const DotCounts& dots) {
  OrderedJson list = OrderedJson::array();
  for (const auto count : dots) list.push_back(count);
  return list;
}

}  // namespace

std::string JsonLocalTime(int64_t epochMs) {
  const std::string text = LocalTimeText(epochMs, kJsonTime);
  // strftime's %z writes "+0800" with no colon, so it is split two bytes from the end: "+08", then
  // ':', then "00".
  constexpr size_t kOffsetMinutes = 2;  // "+0800": the colon goes before the minutes
  // Text too short to hold an offset is returned unchanged.
  if (text.size() <= kOffsetMinutes) return text;
  const size_t split = text.size() - kOffsetMinutes;
  std::string joined;
  joined.reserve(text.size() + 1);
  joined.append(text, 0, split).append(1, ':').append(text, split, kOffsetMinutes);
  return joined;
}

OrderedJson JobJson(const JobRow& row) {
  OrderedJson json;
  json["id"] = row.id;
  json["file"] = row.job.filePath;
  json["contentHash"] = row.job.contentHash;
  json["started"] = JsonLocalTime(row.job.startedMs);
  // A running job has no end time or result yet, so both are JSON null.
  json["ended"] = row.endedMs ? OrderedJson(JsonLocalTime(*row.endedMs)) : OrderedJson();
  json["result"] = row.result ? OrderedJson(JobResultName(*row.result)) : OrderedJson();
  json["reason"] = row.reason;
  json["bandsAccepted"] = row.progress.bandsAccepted;
  json["bandsTotal"] = row.job.bandsTotal;
  json["paperM"] = Rounded(row.job.paperM, kPaperDecimals);
  json["copies"] = row.job.copies;
  json["startCm"] = Rounded(row.job.startCm, kStartDecimals);
  json["frames"] = row.progress.framesSent;
  json["resends"] = row.progress.resends;
  json["dots"] = DotsJson(row.progress.dots);
  return json;
}

OrderedJson DayJson(const DayTotals& day) {
  OrderedJson json;
  json["day"] = day.day;
  json["jobs"] = day.jobs;
  json["paperM"] = Rounded(day.paperM, kPaperDecimals);
  json["dots"] = DotsJson(day.dots);
  return json;
}

std::string JsonText(const OrderedJson& json) {
  // An indent of -1 gives compact one-line text. ensure_ascii false keeps non-ASCII as UTF-8, and
  // the replace handler turns invalid bytes into U+FFFD instead of throwing.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace jetdesk
