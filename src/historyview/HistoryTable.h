#pragma once
// The print history as the "打印记录" dialog shows it, without any widget: its columns, the
// texts of one job's row, and the journal query the dialog's filter boxes ask for.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "journal/JobJournal.h"
#include "journal/JobRecord.h"

namespace jetdesk {

// The history's columns, left to right.
struct HistoryColumn {
  const char* header;  // header text
  int width;           // initial width, px
  bool number;         // holds a number (set right-aligned)
};
inline constexpr int kHistoryColumnCount = 9;
inline constexpr std::array<HistoryColumn, kHistoryColumnCount> kHistoryColumns = {{
    {"编号", 50, true},
    {"开始时间", 130, false},
    {"结束时间", 130, false},
    {"结果", 90, false},
    {"已打印/总段数", 100, true},
    {"纸长(米)", 70, true},
    {"份数", 50, true},
    {"起始位置(厘米)", 100, true},
    {"文件", 320, false},
}};
// Columns with a meaning of their own elsewhere.
inline constexpr int kHistoryResultColumn = 3;
inline constexpr int kHistoryFileColumn = 8;

// Most jobs the dialog lists.
inline constexpr int32_t kHistoryMostRows = 500;

// The result of a job in a word for people; "打印中" while it runs.
std::string_view ResultWords(const std::optional<JobResult>& result);

// The texts of `row`'s cells, left to right: times as local "YYYY-MM-DD HH:MM" (the end
// empty while it runs), bands as "accepted/total", paper to 0.01 m, the start to 0.1 cm,
// the file's full path.
std::array<std::string, kHistoryColumnCount> HistoryRowTexts(const JobRow& row);

// A local calendar day.
struct LocalDay {
  int year = 0;   // e.g. 2024
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};

// The start of `day` in local time, ms since the epoch.
int64_t LocalMidnightMs(const LocalDay& day);

// The journal query for the dialog's filter: the file name box (a part of the name, any
// case; a text with a glob's *, ? or [ is taken as that glob; blank: every file) and the
// since-date (none: since ever).
HistoryFilter HistoryFilterFor(std::string_view nameText, const std::optional<LocalDay>& since);

}  // namespace jetdesk
