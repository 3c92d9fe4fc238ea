// history and reprint: the job journal read back.

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "JobSetup.h"
#include "config/ArchiveSetting.h"
#include "journal/JobJournal.h"
#include "journal/JournalTexts.h"
#include "queue/Reprint.h"
#include "web/HistoryJson.h"

namespace jetdesk::cli {
namespace {

constexpr int64_t kMsPerSecond = 1000;
// struct tm counts years from 1900 and months from 0.
constexpr int kTmYearBase = 1900;
// Local time of the table, one word per column.
constexpr const char* kTableTime = "%Y-%m-%dT%H:%M:%S";
// What RESULT says of a job still running.
constexpr const char* kRunning = "running";

// `text` as "YYYY-MM-DD" (local midnight) or "YYYY-MM-DD HH:MM" (local time), in ms since
// the epoch; false for any other text or a date that does not exist.
bool ParseLocalTime(const std::string& text, int64_t& epochMs) {
  // The date-only form is tried first: for "2024-03-05 14:30" strptime with "%Y-%m-%d" stops at
  // the space, so `*end` is ' ' rather than '\0' and the loop goes on to the form with hours and
  // minutes.
  for (const char* format : {"%Y-%m-%d", "%Y-%m-%d %H:%M"}) {
    // Zero-initialised, so the date-only form leaves hours, minutes and seconds at 0, which makes
    // it local midnight.
    std::tm local{};
    const char* end = strptime(text.c_str(), format, &local);
    if (end == nullptr || *end != '\0') continue;
    local.tm_isdst = -1;  // whatever daylight saving says for that day
    // mktime rewrites the struct it is given, so it works on a copy and the parsed fields stay
    // available for comparison.
    std::tm normalised = local;
    const std::time_t seconds = std::mktime(&normalised);
    // mktime moves 2024-02-30 to March: a day the calendar lacks is refused.
    if (seconds == -1 || normalised.tm_mday != local.tm_mday || normalised.tm_mon != local.tm_mon) {
      return false;
    }
    // mktime gives seconds and the journal counts milliseconds: 1700000000 s becomes 1700000000000
    // ms.
    epochMs = static_cast<int64_t>(seconds) * kMsPerSecond;
    return true;
  }
  // Reached when neither form matches the whole text. The empty text also lands here, but
  // RunHistory never passes it.
  return false;
}

// Joins the counts with `separator` placed only between them: {3,0,12,5} with "," gives
// "3,0,12,5". No counts give "".
std::string DotList(const DotCounts& dots, const char* separator) {
  std::string list;
  for (size_t k = 0; k < dots.size(); ++k) {
    list += (k == 0 ? "" : separator) + std::to_string(dots[k]);
  }
  return list;
}

// A row without a result has not ended yet, so RESULT shows "running".
std::string_view ResultText(const JobRow& row) {
  return row.result ? JobResultName(*row.result) : kRunning;
}

// One space-separated line per job: id, start, end or "-", result, bands accepted/total, paper
// metres, copies, start centimetres and file path. The times use 'T' so that each one stays a
// single word.
void PrintTableLine(const JobRow& row) {
  const std::string started = LocalTimeText(row.job.startedMs, kTableTime);
  const std::string ended = row.endedMs ? LocalTimeText(*row.endedMs, kTableTime) : "-";
  // A string_view need not end in '\0', so the result is printed with an explicit length through
  // "%.*s".
  std::printf("%" PRId64 " %s %s %.*s %d/%d %.2f %d %.2f %s\n", row.id, started.c_str(),
              ended.c_str(), static_cast<int>(ResultText(row).size()), ResultText(row).data(),
              row.progress.bandsAccepted, row.job.bandsTotal, row.job.paperM, row.job.copies,
              static_cast<double>(row.job.startCm), row.job.filePath.c_str());
}

// Prints `items` as one JSON array, an element a line.
template <typename Item, typename ToJson>
void PrintJsonArray(const std::vector<Item>& items, ToJson toJson) {
  // Each element is preceded by a newline, and every element after the first also by a comma. The
  // closing bracket gets its own line only when something was printed, so no items give "[]".
  std::printf("[");
  for (size_t i = 0; i < items.size(); ++i) {
    std::printf("%s\n%s", i == 0 ? "" : ",", JsonText(toJson(items[i])).c_str());
  }
  std::printf("%s]\n", items.empty() ? "" : "\n");
}

// Why a reprint found no archived copy, when the archive is not in use; empty when it is.
std::string ArchiveAbsence(const PrintConfig& config) {
  if (ArchiveIsWorkFolder(config)) return " (" + std::string(kArchiveIsWorkFolderMessage) + ")";
  return config.ARCHIVEPATH.empty() ? " (no [JOURNAL] ARCHIVEPATH configured)" : "";
}

// Checks stdout's error indicator, so a write that failed anywhere in the listing turns into
// kExitFailed rather than success.
int ExitAfterOutput() {
  return std::ferror(stdout) ? kExitFailed : kExitOk;
}

}  // namespace

int RunHistory(CommandSetup& setup, const HistoryOptions& history) {
  // 0 means no lower bound when --since is not given.
  int64_t sinceMs = 0;
  if (!history.since.empty() && !ParseLocalTime(history.since, sinceMs)) {
    std::fprintf(stderr, "jetdesk-cli: --since: '%s' is not YYYY-MM-DD or YYYY-MM-DD HH:MM\n",
                 history.since.c_str());
    return kExitBadInput;
  }
  // Refused before the journal is opened, so a bad combination fails without touching the journal
  // at all.
  if (history.perDay && !history.filePattern.empty()) {
    std::fprintf(stderr, "jetdesk-cli: --per-day totals every file; --file cannot narrow it\n");
    return kExitBadInput;
  }
  const JobJournal journal = OpenJournalToRead(setup.options);
  if (history.perDay) {
    // The upper bound is the largest int64 value, so every day from `sinceMs` on is totalled.
    const std::vector<DayTotals> days =
        journal.DailyTotals(sinceMs, std::numeric_limits<int64_t>::max());
    if (history.json) {
      PrintJsonArray(days, DayJson);
    } else {
      for (const DayTotals& day : days) {
        std::printf("%s jobs=%d paper=%.2f dots=%s\n", day.day.c_str(), day.jobs, day.paperM,
                    DotList(day.dots, ",").c_str());
      }
    }
    return ExitAfterOutput();
  }
  const std::vector<JobRow> rows =
      journal.History(HistoryFilter{sinceMs, history.filePattern, history.limit});
  if (history.json) {
    PrintJsonArray(rows, JobJson);
  } else {
    for (const JobRow& row : rows) PrintTableLine(row);
  }
  return ExitAfterOutput();
}

int RunReprint(CommandSetup& setup, const ReprintOptions& reprint) {
  const JobJournal journal = OpenJournalToRead(setup.options);
  // Every job, newest first; the journal has no lookup by number.
  const std::vector<JobRow> rows =
      journal.History(HistoryFilter{0, {}, std::numeric_limits<int32_t>::max()});
  const JobRow* job = nullptr;
  for (const JobRow& row : rows) {
    // The loop does not stop at the first match. `job` points into `rows`, which stays alive until
    // the function returns.
    if (row.id == reprint.id) job = &row;
  }
  if (job == nullptr) {
    std::fprintf(stderr, "jetdesk-cli: reprint: the journal %s has no job %" PRId64 "\n",
                 setup.options.journalPath.c_str(), reprint.id);
    return kExitFailed;
  }
  const PrintConfig& config = setup.document.config;
  const std::string archive = ArchiveFolderInUse(config);
  const std::string& workDirectory = config.WORKPATH;
  // The copy goes into the configured work folder. `archive` is whatever ArchiveFolderInUse
  // reports for this configuration.
  const ReprintResult result = ReprintJob(*job, workDirectory, archive);
  const char* file = job->job.filePath.c_str();
  switch (result.outcome) {
    case ReprintOutcome::kAlreadyListed:
      std::printf(
          "%s is still in the work directory: the print service lists it; print it from the "
          "window or give its entry a start position\n",
          file);
      return kExitOk;
    case ReprintOutcome::kCopiedFromFile:
    case ReprintOutcome::kCopiedFromArchive:
      std::printf(
          "%s: copied %s to %s; the print service queues it at its next scan\n", file,
          result.outcome == ReprintOutcome::kCopiedFromFile ? "the file" : "the archived copy",
          result.path.c_str());
      return kExitOk;
    case ReprintOutcome::kArchiveDiffers:
      std::fprintf(stderr,
                   "jetdesk-cli: reprint: %s is gone or changed, and its archived copy holds "
                   "other bytes\n",
                   file);
      return kExitFailed;
    case ReprintOutcome::kGone:
      std::fprintf(stderr, "jetdesk-cli: reprint: %s is gone or changed and was not archived%s\n",
                   file, ArchiveAbsence(config).c_str());
      return kExitFailed;
    case ReprintOutcome::kCopyFailed:
      std::fprintf(stderr,
                   "jetdesk-cli: reprint: %s cannot be copied into the work directory '%s'\n",
                   result.path.c_str(), workDirectory.c_str());
      return kExitFailed;
  }
  // Reached only when `outcome` holds a value none of the cases name.
  return kExitFailed;
}

}  // namespace jetdesk::cli
