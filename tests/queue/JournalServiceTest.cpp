// The print service with its job journal, on the virtual plotter and the virtual clock:
// every job leaves its row; a job that ends early leaves its entry where printing it again
// continues, and that print is exactly the drawing from there; a run that ended mid-job is
// offered again at the next start; printed files go to the archive; files printed lately
// are marked.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "journal/ArchiveFolder.h"
#include "journal/JobJournal.h"
#include "journal/JournalTexts.h"
#include "journal/ResumePosition.h"
#include "journal/Sha256.h"
#include "queue/QueueService.h"
#include "queue/ServiceFixture.h"

namespace jetdesk {
namespace {

using test::ServiceFixture;

constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
// c.plt with one cartridge: bands of 500 plot units, 28 with the label margin, four to a
// frame; the leader is frame 0.
constexpr int32_t kBandsOfC = 28;
constexpr int32_t kBandHeight = 500;

// The service of a fixture with its journal beside the work directory.
struct JournalFixture : ServiceFixture {
  std::filesystem::path journalPath = dir.path() / "journal.sqlite";
  std::mutex mutex;
  std::vector<EndedJob> ended;       // every job end told, in order
  std::vector<std::string> notices;  // everything said to the log

  explicit JournalFixture(const std::string& faults = "", int printAuto = 0,
                          const std::string& moreConfig = "")
      : ServiceFixture(faults, printAuto, moreConfig) {
    Open();
  }
  // Opens the journal on the current service and follows what it tells.
  void Open() {
    service->onJobFinished = [this](const EndedJob& job) {
      std::lock_guard lock(mutex);
      ended.push_back(job);
    };
    service->onNotice = [this](const std::string& text) {
      std::lock_guard lock(mutex);
      notices.push_back(text);
    };
    service->OpenJournal(journalPath);
  }
  // The next run of the program: a new service on the same journal and work directory.
  void Restart() {
    MakeService();
    Open();
  }
  std::vector<EndedJob> Ended() {
    std::lock_guard lock(mutex);
    return ended;
  }
  std::vector<std::string> Notices() {
    std::lock_guard lock(mutex);
    return notices;
  }
  // The journal's jobs, oldest first.
  std::vector<JobRow> History() {
    std::vector<JobRow> rows = JobJournal::Open(journalPath, EpochMsNow()).History({});
    std::reverse(rows.begin(), rows.end());
    return rows;
  }
  QueueEntry Row(size_t row) { return service->queue.Rows().at(row); }
};

// Prints the held entry of row 0 again and returns the paper of that job.
uint64_t PrintAgain(JournalFixture& f) {
  const size_t before = f.Jobs().size();
  f.service->queue.Print(0);
  EXPECT_TRUE(f.RunUntil([&f, before] { return f.Jobs().size() > before && f.service->Idle(); }))
      << f.Describe();
  return f.Jobs().back().paper;
}

struct EarlyEnd {
  const char* what;
  const char* faults;     // the plotter's
  int cancelAtFrame;      // cancel when this frame is built (the leader is frame 1); 0: never
  JobResult result;       // what the journal records
  int32_t bandsAccepted;  // bands the plotter took
  const char* remark;     // the entry's remark afterwards
};

// Every way a job ends leaves its row with the right counts; an early end leaves the
// entry at the first band not accepted, and printing it from there prints exactly the
// drawing rendered from there.
TEST(JournalService, EachEndIsRecordedAndAnEarlyEndResumesAtTheFirstBandNotAccepted) {
  const std::vector<EarlyEnd> cases = {
      {"completed", "", 0, JobResult::kCompleted, kBandsOfC, ""},
      {"cancelled while the frame of bands 4-7 was built", "", 3, JobResult::kCancelled, 4,
       "从5.00厘米处开始"},
      {"plotter unplugged after frame 2", "unplug=60@2", 0, JobResult::kLinkLost, 8,
       "从10.00厘米处开始"},
      {"controller ended after frame 3", "end=3", 0, JobResult::kControllerEnded, 12,
       "从15.00厘米处开始"},
  };
  for (const EarlyEnd& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f(c.faults);
    const std::string path = f.Drop("c.plt");
    const std::string hash = *Sha256HexOfFile(path);
    f.service->SetUp({});
    std::atomic<int> frames{0};
    f.service->onFramePrepared = [&f, &frames, &c] {
      if (++frames == c.cancelAtFrame) f.service->queue.Cancel(0);
    };
    f.service->queue.Print(0);
    ASSERT_TRUE(f.RunUntil([&f] { return !f.Ended().empty() && f.service->Idle(); }))
        << f.Describe();
    f.service->onFramePrepared = nullptr;

    const std::vector<JobRow> rows = f.History();
    ASSERT_EQ(rows.size(), 1u);
    const JobRow& row = rows[0];
    EXPECT_EQ(row.result, c.result);
    EXPECT_FALSE(row.reason.empty());
    EXPECT_EQ(row.job.filePath, path);
    EXPECT_EQ(row.job.contentHash, hash);
    EXPECT_EQ(row.job.bandsTotal, kBandsOfC);
    EXPECT_EQ(row.job.bandHeightUnits, kBandHeight);
    EXPECT_EQ(row.progress.bandsAccepted, c.bandsAccepted);
    EXPECT_GE(row.progress.framesSent, 1 + c.bandsAccepted / 4);
    EXPECT_GT(row.progress.dots[0], 0);  // the leader's at least
    EXPECT_EQ(row.progress.dots[1], 0);  // no second cartridge

    const std::vector<EndedJob> ended = f.Ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].result, c.result);
    EXPECT_EQ(ended[0].bandsAccepted, c.bandsAccepted);
    EXPECT_EQ(ended[0].bandsTotal, kBandsOfC);
    EXPECT_EQ(ended[0].resumeRemark, c.remark);
    EXPECT_EQ(ended[0].text.rfind("c.plt：", 0), 0u) << ended[0].text;

    if (c.result == JobResult::kCompleted) {
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_TRUE(f.service->queue.Rows().empty());
      continue;
    }
    ASSERT_EQ(f.service->queue.Rows().size(), 1u);
    EXPECT_EQ(f.Row(0).status, kStatusHeld);
    EXPECT_EQ(f.Row(0).remark, c.remark);
    EXPECT_NE(ended[0].text.find("厘米处可继续"), std::string::npos) << ended[0].text;

    const float resumeCm = StartCmOfRemark(c.remark);
    EXPECT_EQ(PrintAgain(f), f.Rendered("c.plt", resumeCm)) << f.Describe();
    const std::vector<JobRow> again = f.History();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].result, JobResult::kCompleted);
    EXPECT_FLOAT_EQ(again[1].job.startCm, resumeCm);
    // A cancel's mark outlives its job and keeps the next file that completes.
    EXPECT_EQ(std::filesystem::exists(path), c.result == JobResult::kCancelled);
  }
}

// Nothing accepted: the entry keeps the start position it had.
TEST(JournalService, ACancelBeforeAnyBandKeepsTheRemarkItStartedWith) {
  JournalFixture f;
  f.Drop("c.plt");
  f.service->SetUp({});
  std::atomic<int> frames{0};
  f.service->onFramePrepared = [&f, &frames] {
    if (++frames == 1) f.service->queue.Cancel(0);
  };
  struct TypedPosition final : PositionDialog {
    bool Run(float& cm, const std::function<void(float)>&) override {
      cm = 2.5f;
      return true;
    }
  } dialog;
  f.service->queue.PrintFromPosition(0, dialog);
  ASSERT_EQ(f.Row(0).remark, "从2.50厘米处开始");
  ASSERT_TRUE(f.RunUntil([&f] { return !f.Ended().empty() && f.service->Idle(); })) << f.Describe();
  EXPECT_EQ(f.Ended()[0].bandsAccepted, 0);
  EXPECT_EQ(f.Row(0).status, kStatusHeld);
  EXPECT_EQ(f.Row(0).remark, "从2.50厘米处开始");
}

// The row a run killed mid-job leaves: c.plt begun and 8 bands accepted, never ended.
void LeaveUnfinishedJob(const std::filesystem::path& journalPath, const std::string& path) {
  JobJournal journal = JobJournal::Open(journalPath, EpochMsNow());
  const FileIdentity identity = *IdentityOf(path);
  JobStart start;
  start.filePath = path;
  start.contentHash = *Sha256HexOfFile(path);
  start.fileBytes = identity.bytes;
  start.fileModifiedNs = identity.modifiedNs;
  start.startedMs = EpochMsNow();
  start.bandsTotal = kBandsOfC;
  start.bandHeightUnits = kBandHeight;
  const int64_t id = journal.BeginJob(start);
  ASSERT_NE(id, 0);
  JobProgress progress;
  progress.bandsAccepted = 8;
  ASSERT_TRUE(journal.RecordProgress(id, progress));
}

// At start-up a job the last run left unfinished is offered again where it stopped, as
// long as its file is the one it printed; a changed file is a new file.
TEST(JournalService, AJobLeftUnfinishedIsHeldWhereItStoppedUnlessItsFileChanged) {
  struct Case {
    const char* what;
    bool changed;        // the file was written to since
    const char* status;  // its entry at start-up (new files wait: PRINTAUTO)
    const char* remark;  // and its remark
  };
  for (const Case& c : {Case{"unchanged", false, "不打印", "从10.00厘米处开始"},
                        Case{"changed", true, "等待打印", ""}}) {
    SCOPED_TRACE(c.what);
    JournalFixture f("", 1);
    const std::string path = f.Drop("c.plt");
    LeaveUnfinishedJob(f.journalPath, path);
    if (c.changed) std::ofstream(path, std::ios::app) << "PU0,0;";
    f.service->SetUp({}, false);
    ASSERT_EQ(f.service->queue.Rows().size(), 1u);
    EXPECT_EQ(f.Row(0).status, c.status);
    EXPECT_EQ(f.Row(0).remark, c.remark);
    const std::vector<JobRow> rows = f.History();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].result, JobResult::kAbandoned);
  }
}

// The program closed mid-job: the job is recorded as abandoned, and the next run holds
// its entry where the plotter stopped.
TEST(JournalService, AJobStoppedByClosingTheProgramResumesAtTheNextStart) {
  JournalFixture f;
  const std::string path = f.Drop("c.plt");
  f.service->SetUp({});
  std::atomic<int> frames{0};
  f.service->onFramePrepared = [&frames] { ++frames; };
  f.service->queue.Print(0);
  ASSERT_TRUE(f.RunUntil([&frames] { return frames >= 4; })) << f.Describe();
  f.service->queue.AbortCurrentJob();
  ASSERT_TRUE(f.service->TearDown());
  std::vector<JobRow> rows = f.History();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].result, JobResult::kAbandoned);
  ASSERT_GE(rows[0].progress.bandsAccepted, 4);
  ASSERT_TRUE(std::filesystem::exists(path));

  f.Restart();
  f.service->SetUp({}, false);
  ASSERT_EQ(f.service->queue.Rows().size(), 1u);
  EXPECT_EQ(f.Row(0).status, kStatusHeld);
  EXPECT_EQ(f.Row(0).remark, RemarkForStart(*ResumeStartCm(rows[0])));
  const std::vector<std::string> notices = f.Notices();
  ASSERT_FALSE(notices.empty());
  EXPECT_NE(notices.back().find(f.Row(0).remark), std::string::npos) << notices.back();
}

// A journal file full of noise is set aside with a word in the log; printing goes on and
// is recorded in a new journal.
TEST(JournalService, ADamagedJournalIsSetAsideAndPrintingGoesOn) {
  test::TempDir scratch;
  std::string noise(8192, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  JournalFixture f;
  f.Restart();  // opened again below, over the noise
  std::ofstream(f.journalPath, std::ios::binary | std::ios::trunc) << noise;
  f.MakeService();
  f.Open();
  ASSERT_EQ(f.Notices().size(), 1u);
  f.Drop("a.plt");
  f.service->SetUp({});
  f.service->queue.Print(0);
  ASSERT_TRUE(f.RunUntil([&f] { return !f.Ended().empty() && f.service->Idle(); })) << f.Describe();
  EXPECT_EQ(f.Ended()[0].result, JobResult::kCompleted);
  ASSERT_EQ(f.History().size(), 1u);
  size_t besideIt = 0;
  for (const auto& entry : std::filesystem::directory_iterator(f.dir.path())) {
    besideIt += entry.path().filename().string().rfind("journal.sqlite", 0) == 0 ? 1 : 0;
  }
  EXPECT_GE(besideIt, 2u) << "the damaged file is kept beside the new one";
}

// With an archive folder a printed file moves there, named by its content, instead of
// being deleted; copies older than ARCHIVEDAYS go, other files stay. A file that cannot be
// archived stays where it is, as one that cannot be deleted does.
TEST(JournalService, PrintedFilesGoToTheArchiveAndOldCopiesArePruned) {
  struct Case {
    const char* what;
    bool archiveBlocked;  // a plain file stands where the archive folder should be
  };
  for (const Case& c : {Case{"archived", false}, Case{"archive unusable", true}}) {
    SCOPED_TRACE(c.what);
    test::TempDir elsewhere;
    const std::filesystem::path archive = elsewhere.path() / "archive";
    JournalFixture f("", 0, "[JOURNAL]\nARCHIVEPATH=" + archive.string() + "\nARCHIVEDAYS=30\n");
    const auto now = std::filesystem::file_time_type::clock::now();
    const std::filesystem::path old = archive / "0123456789abcdef-old.plt";
    const std::filesystem::path young = archive / "fedcba9876543210-young.plt";
    const std::filesystem::path foreign = archive / "notes.txt";
    if (c.archiveBlocked) {
      elsewhere.WriteFile("archive", "not a folder");
    } else {
      std::filesystem::create_directories(archive);
      for (const auto& file : {old, young, foreign}) std::ofstream(file) << "x";
      std::filesystem::last_write_time(old, now - std::chrono::hours(24 * 31));
      std::filesystem::last_write_time(young, now - std::chrono::hours(24 * 29));
      std::filesystem::last_write_time(foreign, now - std::chrono::hours(24 * 365));
    }
    const std::string path = f.Drop("a.plt");
    const std::string hash = *Sha256HexOfFile(path);
    f.service->SetUp({});
    EXPECT_EQ(std::filesystem::exists(old), false) << "pruned at start";
    f.service->queue.Print(0);
    ASSERT_TRUE(f.RunUntil([&f] { return !f.Ended().empty() && f.service->Idle(); }))
        << f.Describe();
    const std::filesystem::path copy = ArchivedCopyPath(archive, hash, path);
    if (c.archiveBlocked) {
      EXPECT_TRUE(std::filesystem::exists(path));
      EXPECT_EQ(f.service->status.Current(StatusSlot::kRunState), kPrintedNotDeletedStatus);
      continue;
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(*Sha256HexOfFile(copy), hash);
    EXPECT_GT(std::filesystem::last_write_time(copy), now - std::chrono::hours(1));
    EXPECT_TRUE(std::filesystem::exists(young));
    EXPECT_TRUE(std::filesystem::exists(foreign));
  }
}

// A new file whose content completed printing within DUPLICATEDAYS is marked, in the log
// and on its entry; with HOLDDUPLICATES it waits for the operator.
TEST(JournalService, AFilePrintedLatelyIsMarkedAndHeldWhenAsked) {
  struct Case {
    const char* what;
    int printedDaysAgo;  // when the same content last completed
    int hold;            // HOLDDUPLICATES
    bool marked;         // the entry is marked
  };
  const std::vector<Case> cases = {
      {"printed 2 days ago", 2, 0, true},
      {"printed 2 days ago, held", 2, 1, true},
      {"printed 8 days ago", 8, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f("", 1,
                     "[JOURNAL]\nDUPLICATEDAYS=7\nHOLDDUPLICATES=" + std::to_string(c.hold) + "\n");
    const std::string path = f.Drop("a.plt");
    const int64_t endedMs = EpochMsNow() - c.printedDaysAgo * kMsPerDay;
    {
      JobJournal journal = JobJournal::Open(f.journalPath, EpochMsNow());
      JobStart start;
      start.filePath = "/elsewhere/a-copy.plt";
      start.contentHash = *Sha256HexOfFile(path);
      start.startedMs = endedMs - 1000;
      start.bandsTotal = 8;
      const int64_t id = journal.BeginJob(start);
      ASSERT_TRUE(journal.FinishJob(id, JobResult::kCompleted, "", endedMs, {}));
    }
    f.doc->config.DELETEFILE = 0;  // the entry stays to be looked at
    f.service->SetUp({});
    const bool held = c.marked && c.hold;
    ASSERT_TRUE(f.RunUntil([&f, held] {
      return held ? !f.Row(0).printedBefore.empty() : !f.Ended().empty() && f.service->Idle();
    })) << f.Describe();
    const std::string notice = PrintedBeforeNotice(endedMs);
    EXPECT_EQ(f.Row(0).printedBefore, c.marked ? notice : "");
    // Held before it could start, or printed once looked at.
    EXPECT_EQ(f.Ended().empty(), held);
    const std::vector<std::string> notices = f.Notices();
    EXPECT_EQ(std::find(notices.begin(), notices.end(), path + ": " + notice) != notices.end(),
              c.marked);
  }
}

}  // namespace
}  // namespace jetdesk
