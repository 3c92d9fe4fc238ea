// The print service with its job journal, on the virtual plotter and the virtual clock:
// every job leaves its row; a job that ends early leaves its entry where printing it again
// continues, and that print is exactly the drawing from there, in the same run or the next;
// printed files go to the archive, unless it is the work folder; files printed lately are
// marked.

#include <gtest/gtest.h>

#include <cstdio>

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
#include "queue/EntryTexts.h"
#include "queue/ObserverHooks.h"
#include "queue/QueueService.h"
#include "queue/ServiceFixture.h"

namespace jetdesk {
namespace {

using test::ServiceFixture;

// The centimetres a remark of the cases below shows; 0 for none.
float CmOfRemark(const std::string& remark) {
  float cm = 0;
  if (std::sscanf(remark.c_str(), "从%f厘米处开始", &cm) != 1) return 0;
  return cm;
}

constexpr int64_t kMsPerDay = 24LL * 60 * 60 * 1000;
// c.plt with one cartridge: bands of 500 plot units, 28 with the label margin, four to a
// frame; the leader is frame 0.
constexpr int32_t kBandsOfC = 28;
constexpr int32_t kBandHeight = 500;

// The service of a fixture with its journal beside the work directory.
struct JournalFixture : ServiceFixture {
  std::filesystem::path journalPath = dir.path() / "journal.sqlite";
  std::mutex mutex;
  std::vector<EndedJob> ended;                 // every job end told, in order
  std::vector<std::string> notices;            // everything said to the log
  std::unique_ptr<test::ObserverHooks> hooks;  // follows the current service

  explicit JournalFixture(const std::string& faults = "", int printAuto = 0,
                          const std::string& moreConfig = "")
      : ServiceFixture(faults, printAuto, moreConfig) {
    Open();
  }
  // Opens the journal on the current service and follows what it tells.
  void Open() {
    hooks = std::make_unique<test::ObserverHooks>(*service);
    hooks->jobFinished = [this](EntryId, const EndedJob& job) {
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
  // A new service: the hooks follow it once opened.
  void MakeService() {
    hooks.reset();
    ServiceFixture::MakeService();
  }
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
    EXPECT_EQ(RemarkText(ended[0].resumeCm), c.remark);
    EXPECT_EQ(ended[0].text.rfind("c.plt：", 0), 0u) << ended[0].text;

    if (c.result == JobResult::kCompleted) {
      EXPECT_FALSE(std::filesystem::exists(path));
      EXPECT_TRUE(f.service->queue.Rows().empty());
      continue;
    }
    ASSERT_EQ(f.service->queue.Rows().size(), 1u);
    EXPECT_EQ(f.Row(0).status, EntryStatus::kHeld);
    EXPECT_EQ(RemarkText(f.Row(0).startCm), c.remark);
    EXPECT_NE(ended[0].text.find("厘米处可继续"), std::string::npos) << ended[0].text;

    const float resumeCm = CmOfRemark(c.remark);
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
  ASSERT_EQ(RemarkText(f.Row(0).startCm), "从2.50厘米处开始");
  ASSERT_TRUE(f.RunUntil([&f] { return !f.Ended().empty() && f.service->Idle(); })) << f.Describe();
  EXPECT_EQ(f.Ended()[0].bandsAccepted, 0);
  EXPECT_EQ(f.Row(0).status, EntryStatus::kHeld);
  EXPECT_EQ(RemarkText(f.Row(0).startCm), "从2.50厘米处开始");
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
    EXPECT_EQ(StatusText(f.Row(0).status), c.status);
    EXPECT_EQ(RemarkText(f.Row(0).startCm), c.remark);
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
  EXPECT_EQ(f.Row(0).status, EntryStatus::kHeld);
  EXPECT_EQ(RemarkText(f.Row(0).startCm), RemarkForStart(*ResumeStartCm(rows[0])));
  const std::vector<std::string> notices = f.Notices();
  ASSERT_FALSE(notices.empty());
  EXPECT_NE(notices.back().find(RemarkText(f.Row(0).startCm)), std::string::npos) << notices.back();
}

// Prints the fixture's only entry (on its own with PRINTAUTO), cancelling it when frame
// `cancelAtFrame` is built (0: never), until its job has ended and the service is idle.
void PrintUntilTheFirstEnd(JournalFixture& f, int cancelAtFrame) {
  std::atomic<int> frames{0};
  f.service->onFramePrepared = [&f, &frames, cancelAtFrame] {
    if (++frames == cancelAtFrame) f.service->queue.Cancel(0);
  };
  if (!f.doc->config.PRINTAUTO) f.service->queue.Print(0);
  ASSERT_TRUE(f.RunUntil([&f] { return !f.Ended().empty() && f.service->Idle(); })) << f.Describe();
  f.service->onFramePrepared = nullptr;
}

// A job cut short by the plotter or the operator leaves its entry held where it stopped;
// the next run holds it there again instead of printing it from the start, and printing
// it then prints exactly the drawing from there. Once its newest job has completed, the
// file is a new file again; a file changed since is one too.
TEST(JournalService, AJobCutShortIsHeldWhereItStoppedAfterARestart) {
  struct Case {
    const char* what;
    const char* faults;  // the plotter's
    int cancelAtFrame;   // cancel when this frame is built (the leader is frame 1); 0: never
    bool changed;        // the file is written to before the restart
    const char* remark;  // the entry's remark after the restart
  };
  const std::vector<Case> cases = {
      {"plotter unplugged after frame 2", "unplug=60@2", 0, false, "从10.00厘米处开始"},
      {"controller ended after frame 3", "end=3", 0, false, "从15.00厘米处开始"},
      {"cancelled while the frame of bands 4-7 was built", "", 3, false, "从5.00厘米处开始"},
      {"plotter unplugged, then the file changed", "unplug=60@2", 0, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalFixture f(c.faults, 1);
    const std::string path = f.Drop("c.plt");
    f.service->SetUp({});
    PrintUntilTheFirstEnd(f, c.cancelAtFrame);
    ASSERT_EQ(f.Ended().size(), 1u);
    if (c.changed) std::ofstream(path, std::ios::app) << "PU0,0;";

    f.Restart();
    f.service->SetUp({}, false);
    ASSERT_EQ(f.service->queue.Rows().size(), 1u) << f.Describe();
    EXPECT_EQ(f.Row(0).path, path);
    EXPECT_EQ(f.Row(0).status, c.changed ? EntryStatus::kWaiting : EntryStatus::kHeld);
    EXPECT_EQ(RemarkText(f.Row(0).startCm), c.remark);
    const std::vector<std::string> notices = f.Notices();
    const std::string restored = path + ": 上次运行时未打印完，已保留" + c.remark;
    EXPECT_EQ(std::count(notices.begin(), notices.end(), restored), c.changed ? 0 : 1);
    if (c.changed) continue;

    // Held: the scans and the print thread leave it alone until it is printed.
    f.service->printThread.Start();
    ASSERT_TRUE(f.RunUntil([&f] { return f.service->TimedScans() >= 3; }));
    EXPECT_EQ(f.Ended().size(), 1u) << f.Describe();
    f.doc->config.DELETEFILE = 0;  // kept, for the run after
    EXPECT_EQ(PrintAgain(f), f.Rendered("c.plt", CmOfRemark(c.remark))) << f.Describe();
    EXPECT_TRUE(f.Jobs().back().complete);

    f.Restart();
    f.service->SetUp({}, false);
    ASSERT_EQ(f.service->queue.Rows().size(), 1u) << f.Describe();
    EXPECT_EQ(f.Row(0).status, EntryStatus::kWaiting);
    EXPECT_EQ(RemarkText(f.Row(0).startCm), "");
  }
}

// The start-up dialog lists the file of a job cut short too: whether it hands the file
// back or ticks it to print, the file is listed once, held where the job stopped, also
// when the work directory is spelt otherwise than in the run that printed it.
TEST(JournalService, TheStartUpDialogAndTheRestoreListAFileOnce) {
  for (const bool ticked : {false, true}) {
    SCOPED_TRACE(ticked ? "ticked to print" : "handed back");
    JournalFixture f("unplug=60@2", 1);
    f.Drop("c.plt");
    f.service->SetUp({});
    PrintUntilTheFirstEnd(f, 0);

    f.Restart();
    f.doc->config.WORKPATH = (f.work / ".").string();
    f.service->SetUp(
        [ticked](StartupFileSelection& selection) {
          if (ticked) selection.TickAll();
          return selection.UntickedPaths();
        },
        false);
    ASSERT_EQ(f.service->queue.Rows().size(), 1u) << f.Describe();
    EXPECT_EQ(f.Row(0).status, EntryStatus::kHeld);
    EXPECT_EQ(RemarkText(f.Row(0).startCm), "从10.00厘米处开始");
    f.service->ScanWorkDirectory(false);
    EXPECT_EQ(f.service->queue.Rows().size(), 1u) << f.Describe();
  }
}

// An archive folder that is the work folder (here spelt with a trailing separator) is not
// used: set-up says so once, nothing there is pruned, and the printed file is deleted as
// without an archive, so it prints once and not again.
TEST(JournalService, AnArchiveThatIsTheWorkFolderIsOffAndTheFilePrintsOnce) {
  JournalFixture f("", 1);
  f.doc->config.ARCHIVEPATH = f.work.string() + "/";
  f.doc->config.ARCHIVEDAYS = 30;
  // Named like an archived copy and older than ARCHIVEDAYS, but the user's own file.
  const std::filesystem::path notes = f.work / "0123456789abcdef-notes.txt";
  std::ofstream(notes) << "x";
  std::filesystem::last_write_time(
      notes, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 31));
  const std::string path = f.Drop("a.plt");
  f.service->SetUp({});
  ASSERT_TRUE(f.RunUntil([&f] { return !f.Jobs().empty() && f.service->Idle(); })) << f.Describe();
  // Long enough for a file moved back in to be found, settle and print.
  const uint64_t scans = f.service->TimedScans();
  ASSERT_TRUE(f.RunUntil(
      [&f, scans] { return f.service->TimedScans() >= scans + 4 && f.service->Idle(); }));
  ASSERT_EQ(f.Jobs().size(), 1u) << f.Describe();
  EXPECT_TRUE(f.Jobs()[0].complete);
  EXPECT_FALSE(std::filesystem::exists(path));
  std::vector<std::filesystem::path> left;
  for (const auto& entry : std::filesystem::directory_iterator(f.work)) left.push_back(entry);
  EXPECT_EQ(left, std::vector<std::filesystem::path>{notes});
  // Said once, and nothing else to say.
  const std::string said = f.doc->config.ARCHIVEPATH + ": 归档文件夹不能是工作目录，归档已关闭。";
  EXPECT_EQ(f.Notices(), std::vector<std::string>{said});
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
      return held ? f.Row(0).printedBeforeMs.has_value() : !f.Ended().empty() && f.service->Idle();
    })) << f.Describe();
    EXPECT_EQ(f.Row(0).printedBeforeMs, c.marked ? std::optional<int64_t>(endedMs) : std::nullopt);
    // Held before it could start, or printed once looked at.
    EXPECT_EQ(f.Ended().empty(), held);
    const std::vector<std::string> notices = f.Notices();
    const std::string notice = path + ": " + PrintedBeforeNotice(endedMs);
    EXPECT_EQ(std::find(notices.begin(), notices.end(), notice) != notices.end(), c.marked);
  }
}

}  // namespace
}  // namespace jetdesk
