/*
 * Turns journal rows and the dialog's filter boxes into plain strings and a HistoryFilter, with no
 * widget involved. ResultWords names a result, HistoryRowTexts builds the nine cell texts in
 * kHistoryColumns order, and HistoryFilterFor turns the name text and an optional day into a
 * journal query.
 */
#include "historyview/HistoryTable.h"

#include <ctime>
#include <iomanip>
#include <sstream>

#include "journal/JournalTexts.h"

namespace jetdesk {
namespace {

constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M";
constexpr int64_t kMsPerSecond = 1000;
// struct tm counts years from 1900 and months from 0.
constexpr int kTmYearBase = 1900;

// Fixed-point text with a set number of decimals; for example, Fixed(1.5, 2) gives "1.50".
std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

// Strips spaces and tabs at both ends only; for example, "  a.plt" with a trailing tab gives
// "a.plt". All blanks give an empty view.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string_view ResultWords(const std::optional<JobResult>& result) {
  if (!result) return "打印中";
  switch (*result) {
    case JobResult::kCompleted:
      return "完成";
    case JobResult::kCancelled:
      return "已取消";
    case JobResult::kControllerEnded:
      return "控制器结束";
    case JobResult::kLinkLost:
      return "连接断开";
    case JobResult::kAbandoned:
      return "未完成";
  }
  // Reached only for a value outside the listed results, which leaves the cell empty.
  return {};
}

std::array<std::string, kHistoryColumnCount> HistoryRowTexts(const JobRow& row) {
  return {
      std::to_string(row.id),
      LocalTimeText(row.job.startedMs, kTimeFormat),
      row.endedMs ? LocalTimeText(*row.endedMs, kTimeFormat) : std::string(),
      std::string(ResultWords(row.result)),
      std::to_string(row.progress.bandsAccepted) + "/" + std::to_string(row.job.bandsTotal),
      Fixed(row.job.paperM, 2),
      std::to_string(row.job.copies),
      Fixed(static_cast<double>(row.job.startCm), 1),
      row.job.filePath,
  };
}

// For {2024, 3, 5}, the tm holds year 124, month 2, day 5 and zero hours, minutes and seconds.
// mktime turns that local midnight into seconds, which are then scaled to ms.
int64_t LocalMidnightMs(const LocalDay& day) {
  std::tm local{};
  local.tm_year = day.year - kTmYearBase;
  local.tm_mon = day.month - 1;
  local.tm_mday = day.day;
  local.tm_isdst = -1;  // whatever daylight saving says for that day
  return static_cast<int64_t>(std::mktime(&local)) * kMsPerSecond;
}

HistoryFilter HistoryFilterFor(std::string_view nameText, const std::optional<LocalDay>& since) {
  HistoryFilter filter;
  // Every query is capped at kHistoryMostRows; without a since-day, sinceMs keeps HistoryFilter's
  // own default.
  filter.limit = kHistoryMostRows;
  if (since) filter.sinceMs = LocalMidnightMs(*since);
  const std::string_view name = Trimmed(nameText);
  if (!name.empty()) {
    const bool glob = name.find_first_of("*?[") != std::string_view::npos;
    // A plain part is wrapped so it matches anywhere in the name; for example, "abc" becomes
    // "*abc*", while "*.plt" is kept as typed. The journal lowercases both sides, so either case
    // matches.
    filter.namePattern = glob ? std::string(name) : "*" + std::string(name) + "*";
  }
  return filter;
}

}  // namespace jetdesk
