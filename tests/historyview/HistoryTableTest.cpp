// The "打印记录" dialog's rows and query without a window: each cell's text, the result
// words, the filter boxes turned into a journal query and run against a real journal, and
// what the dialog says after a reprint.

#include <gtest/gtest.h>

#include <set>

#include "JournalTestSupport.h"
#include "historyview/HistoryTable.h"
#include "historyview/JobEndNotification.h"
#include "historyview/ReprintMessage.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::SampleJob;
using test::ScopedTimeZone;
using test::UtcMs;

// Shanghai's time, eight hours ahead of UTC all year.
constexpr const char* kShanghai = "CST-8";

// An ended job: started 06:03 and ended 06:41 UTC, 17 of 40 bands accepted, 3.456 m of paper, two
// copies, starting at 12.5 cm, result link lost.
JobRow EndedRow() {
  JobRow row;
  row.id = 42;
  row.job = SampleJob("marker.plt", UtcMs(2024, 5, 1, 6, 3));
  row.job.copies = 2;
  row.job.startCm = 12.5F;
  row.job.bandsTotal = 40;
  row.job.paperM = 3.456;
  row.progress.bandsAccepted = 17;
  row.endedMs = UtcMs(2024, 5, 1, 6, 41);
  row.result = JobResult::kLinkLost;
  return row;
}

// In UTC+8, 06:03 UTC shows as 14:03, paper 3.456 is rounded to "3.46", and the bands column shows
// accepted over total as "17/40".
TEST(HistoryTableTest, RowTextsShowEachColumnInLocalTime) {
  ScopedTimeZone zone(kShanghai);
  const JobRow row = EndedRow();
  const auto texts = HistoryRowTexts(row);
  const std::array<std::string, kHistoryColumnCount> expected = {
      "42",   "2024-05-01 14:03", "2024-05-01 14:41", "连接断开", "17/40", "3.46", "2",
      "12.5", row.job.filePath,
  };
  EXPECT_EQ(texts, expected);
}

// A row with neither an end time nor a result is treated as still running: an empty end cell and
// the running word in the result column.
TEST(HistoryTableTest, RunningJobHasNoEndAndSaysSo) {
  JobRow row = EndedRow();
  row.endedMs.reset();
  row.result.reset();
  const auto texts = HistoryRowTexts(row);
  EXPECT_EQ(texts[2], "");
  EXPECT_EQ(texts[kHistoryResultColumn], "打印中");
}

// Five results plus the missing result make six inputs; a set of size 6 proves no two of them
// share a word.
TEST(HistoryTableTest, EveryResultHasAWordOfItsOwn) {
  std::set<std::string_view> words = {ResultWords(std::nullopt)};
  for (const JobResult result :
       {JobResult::kCompleted, JobResult::kCancelled, JobResult::kControllerEnded,
        JobResult::kLinkLost, JobResult::kAbandoned}) {
    EXPECT_FALSE(ResultWords(result).empty());
    words.insert(ResultWords(result));
  }
  EXPECT_EQ(words.size(), 6U);
  EXPECT_EQ(ResultWords(JobResult::kCompleted), "完成");
}

// Local midnight on May 1 in UTC+8 is 16:00 UTC on April 30; with no day chosen, sinceMs is 0, so
// no lower bound applies.
TEST(HistoryTableTest, SinceDateIsLocalMidnight) {
  ScopedTimeZone zone(kShanghai);
  EXPECT_EQ(LocalMidnightMs({2024, 5, 1}), UtcMs(2024, 4, 30, 16, 0));
  EXPECT_EQ(HistoryFilterFor("", LocalDay{2024, 5, 1}).sinceMs, UtcMs(2024, 4, 30, 16, 0));
  EXPECT_EQ(HistoryFilterFor("", std::nullopt).sinceMs, 0);
}

// Blank or all-space input lists every job; plain text matches a trimmed part of the name in any
// case; * and ? match as a glob, also regardless of case, since "*.plt" finds Door-B.PLT.
TEST(HistoryTableTest, NameBoxFindsPartsOfNamesInAnyCaseOrAGlob) {
  struct Case {
    const char* typed;                  // the name box
    std::vector<std::string> expected;  // files listed, newest first
  };
  const Case cases[] = {
      {"", {"c.hpgl", "Door-B.PLT", "door-a.plt"}},
      {"  ", {"c.hpgl", "Door-B.PLT", "door-a.plt"}},
      {"DOOR", {"Door-B.PLT", "door-a.plt"}},
      {" b. ", {"Door-B.PLT"}},
      {"*.plt", {"Door-B.PLT", "door-a.plt"}},
      {"door-?.plt", {"Door-B.PLT", "door-a.plt"}},
      {"x", {}},
  };
  test::TempDir folder;
  JobJournal journal = JobJournal::Open(folder.path() / "journal.sqlite", 0);
  ASSERT_TRUE(journal.Recording()) << journal.OpenNotice();
  int64_t startedMs = UtcMs(2024, 5, 1, 8, 0);
  for (const char* name : {"door-a.plt", "Door-B.PLT", "c.hpgl"}) {
    // Each job starts one minute after the previous one, so newest first means c.hpgl, then
    // Door-B.PLT, then door-a.plt; BeginJob returning 0 means the job was not recorded.
    ASSERT_NE(journal.BeginJob(SampleJob(name, startedMs += 60'000)), 0);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::vector<std::string> listed;
    for (const JobRow& row : journal.History(HistoryFilterFor(c.typed, std::nullopt))) {
      listed.push_back(std::filesystem::path(row.job.filePath).filename().string());
    }
    EXPECT_EQ(listed, c.expected);
  }
}

// Every outcome names the file; the copy's path appears for the two copied outcomes and for a
// failed copy; "无法" appears in every outcome except already listed and the two copied ones.
TEST(HistoryTableTest, ReprintMessageNamesTheFileAndWhereItWent) {
  const std::string file = "/work/markers/door-a.plt";
  for (const ReprintOutcome outcome :
       {ReprintOutcome::kAlreadyListed, ReprintOutcome::kCopiedFromFile,
        ReprintOutcome::kCopiedFromArchive, ReprintOutcome::kArchiveDiffers, ReprintOutcome::kGone,
        ReprintOutcome::kCopyFailed}) {
    const std::string said = ReprintMessage({outcome, "/work/in/door-a_1.plt"}, file);
    EXPECT_NE(said.find("door-a.plt"), std::string::npos) << said;
    const bool copied =
        outcome == ReprintOutcome::kCopiedFromFile || outcome == ReprintOutcome::kCopiedFromArchive;
    EXPECT_EQ(said.find("/work/in/door-a_1.plt") != std::string::npos,
              copied || outcome == ReprintOutcome::kCopyFailed)
        << said;
    EXPECT_EQ(said.find("无法") != std::string::npos,
              outcome != ReprintOutcome::kAlreadyListed && !copied)
        << said;
  }
}

// Only a completed job gives a notification that is not an error; otherwise the summary ends with
// the result's word after a full-width colon, and the body is always the job's text.
TEST(HistoryTableTest, JobEndNotificationIsAnErrorUnlessTheJobCompleted) {
  EndedJob job;
  job.path = "/work/in/c.plt";
  job.text = "c.plt：已取消，从5.00厘米处可继续";
  job.result = JobResult::kCancelled;
  DesktopNotification said = JobEndNotification(job);
  EXPECT_EQ(said.summary, "打印未完成：已取消");
  EXPECT_EQ(said.body, job.text);
  EXPECT_TRUE(said.error);
  job.result = JobResult::kCompleted;
  said = JobEndNotification(job);
  EXPECT_EQ(said.summary, "打印完成");
  EXPECT_FALSE(said.error);
}

}  // namespace
}  // namespace jetdesk
