#pragma once
// The journal's words: notes for the log about the journal file, the reason given to jobs
// found unfinished, and the notice of a file printed before.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace jetdesk {

// Shown for a file whose content was printed before; %s is that job's end time.
inline constexpr const char* kPrintedBeforeFormat = "已于%s打印过";
// Reason recorded for a job that was still running when the program last ended.
inline constexpr const char* kAbandonedReason = "程序上次运行时作业未结束";
// Why a database is not used as the journal: its tables are someone else's.
inline constexpr const char* kNotAJournal = "不是作业日志";

// The local time of `epochMs` (ms since the epoch) in strftime's `format`.
std::string LocalTimeText(int64_t epochMs, const char* format);
// kPrintedBeforeFormat with the local end time, as "2024-05-01 14:03".
std::string PrintedBeforeNotice(int64_t endedMs);

// For the log: the damaged journal was renamed to `setAside` and a new one started.
std::string SetAsideNotice(const std::filesystem::path& setAside, std::string_view why);
// For the log: no job of this run is recorded, and why.
std::string NotRecordingNotice(const std::filesystem::path& journal, std::string_view why);
// Two notes for the log as one: `first`, then `then`; `then` alone when `first` is empty.
std::string AndThen(const std::string& first, std::string_view then);
// Why the journal's folder is not there: it could not be made (`error` is errno).
std::string FolderRefusedReason(const std::filesystem::path& folder, int error);
// Why a journal of a later program is left alone.
std::string NewerJournalReason(int version);

}  // namespace jetdesk
