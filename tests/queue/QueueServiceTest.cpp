// The print service end to end on the virtual plotter and the virtual clock: files in the
// work directory are queued, printed in order with their copies onto the right paper, and
// retired; cancelled, stopped and half-written files are never lost.

#include "queue/QueueService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "queue/ObserverHooks.h"
#include "queue/ServiceFixture.h"

namespace jetdesk {
namespace {

using test::Job;
using test::kPlots;
using test::ServiceFixture;

TEST(QueueService, PrintsEveryCopyInQueueOrderAndRetiresTheFiles) {
  ServiceFixture f;
  std::vector<std::string> paths;
  for (const char* name : {"a.plt", "b.plt", "c.plt"}) paths.push_back(f.Drop(name));
  f.service->SetUp({});
  // Found held (PRINTAUTO 0); given 1, 2 and 3 copies, then released in order.
  ASSERT_EQ(f.service->queue.Rows().size(), 3u);
  for (int row = 0; row < 3; ++row) {
    for (int extra = 0; extra < row; ++extra) f.service->queue.AddCopy(row);
    f.service->queue.Print(row);
  }
  ASSERT_TRUE(f.RunUntil([&f] { return f.service->queue.Rows().empty(); })) << f.Describe();

  const std::vector<Job> jobs = f.Jobs();
  const std::vector<std::string> order = {"a.plt", "b.plt", "b.plt", "c.plt", "c.plt", "c.plt"};
  ASSERT_EQ(jobs.size(), order.size());
  std::map<std::string, uint64_t> rendered;
  for (const char* name : {"a.plt", "b.plt", "c.plt"}) rendered[name] = f.Rendered(name);
  for (size_t i = 0; i < jobs.size(); ++i) {
    EXPECT_EQ(jobs[i].file, order[i]) << i;
    EXPECT_TRUE(jobs[i].complete) << i;
    EXPECT_EQ(jobs[i].paper, rendered[order[i]]) << i;
  }
  for (const std::string& path : paths) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(f.prompt.messages.empty());
}

TEST(QueueService, CancelInTheMiddleOfAJobKeepsTheFile) {
  ServiceFixture f;
  const std::string path = f.Drop("c.plt");
  f.service->SetUp({});
  std::atomic<int> frames{0};
  f.service->onFramePrepared = [&f, &frames] {
    if (++frames == 2) f.service->queue.Cancel(0);
  };
  f.service->queue.Print(0);
  ASSERT_TRUE(f.RunUntil([&f, &frames] { return frames >= 2 && f.service->Idle(); }));
  EXPECT_EQ(f.service->queue.Rows().at(0).status, EntryStatus::kHeld);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(f.service->printThread.Phase(), JobPhase::kIdle);
}

TEST(QueueService, AJobTheControllerEndsEarlyKeepsItsFile) {
  ServiceFixture f("end=1");
  const std::string path = f.Drop("c.plt");
  f.service->SetUp({});
  f.service->queue.Print(0);
  ASSERT_TRUE(f.RunUntil([&f] { return f.service->Idle() && !f.Jobs().empty(); }));
  ASSERT_EQ(f.Jobs().size(), 1u);
  EXPECT_FALSE(f.Jobs()[0].complete);
  EXPECT_EQ(f.service->queue.Rows().at(0).status, EntryStatus::kHeld);
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(QueueService, AFileStillBeingWrittenPrintsComplete) {
  ServiceFixture f("", 1);
  f.service->SetUp({}, true);
  const std::string& whole = kPlots.at("c.plt");
  const auto path = f.work / "c.plt";
  std::ofstream(path) << whole.substr(0, whole.size() / 2);
  f.service->ScanWorkDirectory(false);  // found while being written: listed, not started
  ASSERT_EQ(f.service->queue.Rows().size(), 1u);
  EXPECT_EQ(f.service->queue.Rows()[0].status, EntryStatus::kWaiting);
  std::ofstream(path, std::ios::app) << whole.substr(whole.size() / 2);
  f.service->ScanWorkDirectory(false);  // it grew: still not started
  EXPECT_EQ(f.service->queue.Rows()[0].status, EntryStatus::kWaiting);
  ASSERT_TRUE(f.RunUntil([&f] { return !f.Jobs().empty() && f.service->Idle(); }));
  ASSERT_EQ(f.Jobs().size(), 1u);
  EXPECT_TRUE(f.Jobs()[0].complete);
  EXPECT_EQ(f.Jobs()[0].paper, f.Rendered("c.plt"));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The first part of c.plt as a writer leaves it when it pauses: whole commands only.
std::string FirstPartOfC() {
  const std::string& whole = kPlots.at("c.plt");
  return whole.substr(0, whole.rfind("PU"));
}

// A file found at start-up may be half written as well: it settles like any other.
TEST(QueueService, AFileFoundAtStartUpSettlesBeforeItPrints) {
  ServiceFixture f("", 1);
  const auto path = f.work / "c.plt";
  std::ofstream(path) << FirstPartOfC();
  f.service->SetUp(
      [](StartupFileSelection& selection) {
        selection.TickAll();
        return selection.UntickedPaths();
      },
      false);
  f.clock.SleepMs(kFirstScanAfterMs);
  f.service->RunDueTimers();
  ASSERT_EQ(f.service->TimedScans(), 1u);
  ASSERT_EQ(f.service->queue.Rows().size(), 1u);
  EXPECT_EQ(f.service->queue.Rows()[0].status, EntryStatus::kWaiting);
  EXPECT_EQ(f.service->printThread.Phase(), JobPhase::kIdle);

  std::ofstream(path, std::ios::app) << kPlots.at("c.plt").substr(FirstPartOfC().size());
  f.service->printThread.Start();
  ASSERT_TRUE(f.RunUntil([&f] { return !f.Jobs().empty() && f.service->Idle(); }));
  ASSERT_EQ(f.Jobs().size(), 1u) << f.Describe();
  EXPECT_EQ(f.Jobs()[0].paper, f.Rendered("c.plt"));
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A writer that pauses long enough gets its first part printed; the file then holds more
// than was printed, so it stays and prints again, whole, before it goes.
TEST(QueueService, AFileThatGrowsDuringItsJobPrintsAgainWhole) {
  ServiceFixture f("", 1);
  const auto path = f.work / "c.plt";
  f.service->SetUp({});
  std::ofstream(path) << FirstPartOfC();
  std::atomic<bool> grown{false};
  f.service->onFramePrepared = [&path, &grown] {
    if (grown.exchange(true)) return;
    std::ofstream(path, std::ios::app) << kPlots.at("c.plt").substr(FirstPartOfC().size());
  };
  ASSERT_TRUE(f.RunUntil([&f, &path] {
    return f.Jobs().size() >= 2 || (!std::filesystem::exists(path) && f.service->Idle());
  })) << f.Describe();
  ASSERT_TRUE(f.RunUntil([&f] { return f.service->Idle(); }));
  const std::vector<Job> jobs = f.Jobs();
  ASSERT_EQ(jobs.size(), 2u) << f.Describe();
  EXPECT_TRUE(jobs[1].complete);
  EXPECT_EQ(jobs[1].paper, f.Rendered("c.plt"));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(QueueService, StartUpHoldsWhatTheDialogHandsBackAndPrintsTheRest) {
  ServiceFixture f("", 1);
  f.Drop("a.plt");
  f.Drop("b.plt");
  f.Drop("c.plt");
  bool asked = false;
  f.service->SetUp(
      [&asked](StartupFileSelection& selection) {
        asked = true;
        selection.SetTicked(1, true);  // b prints; a and c are handed back
        return selection.UntickedPaths();
      },
      false);
  EXPECT_TRUE(asked);
  const std::vector<QueueEntry> rows = f.service->queue.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].path, (f.work / "a.plt").string());
  EXPECT_EQ(rows[0].status, EntryStatus::kHeld);
  EXPECT_EQ(rows[1].path, (f.work / "c.plt").string());
  EXPECT_EQ(rows[1].status, EntryStatus::kHeld);
  EXPECT_EQ(rows[2].path, (f.work / "b.plt").string());
  EXPECT_EQ(rows[2].status, EntryStatus::kWaiting);
}

TEST(QueueService, AddedFilesAreCopiedInAndListedByTheNextScan) {
  ServiceFixture f("", 1);
  f.service->SetUp({}, false);
  const auto source = f.dir.WriteFile("a.plt", kPlots.at("a.plt"));
  const std::vector<std::string> copies =
      f.service->AddPrintFiles({source.string(), source.string(), "/no/such/file.plt"});
  EXPECT_EQ(copies,
            (std::vector<std::string>{(f.work / "a.plt").string(), (f.work / "a_1.plt").string()}));
  EXPECT_TRUE(f.service->queue.Rows().empty());
  f.service->ScanWorkDirectory(true);
  ASSERT_EQ(f.service->queue.Rows().size(), 2u);
  EXPECT_EQ(f.service->queue.Rows()[1].status, EntryStatus::kWaiting);
}

// A work directory that cannot be watched is said once, and again whenever its path or
// its state changes, not at every scan.
TEST(QueueService, SaysWhenTheWorkDirectoryCannotBeWatched) {
  ServiceFixture f("", 1);
  std::vector<std::string> notices;
  f.service->onNotice = [&notices](const std::string& text) { notices.push_back(text); };
  const std::string missing = (f.dir.path() / "elsewhere").string();
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string notice;  // said once over the next two scans
  };
  const std::vector<Step> steps = {
      {"path changed to nothing there", [&f, &missing] { f.doc->config.WORKPATH = missing; },
       WorkDirectoryNotice(FolderState::kMissing, missing)},
      {"a file put there", [&f] { f.dir.WriteFile("elsewhere", "x"); },
       WorkDirectoryNotice(FolderState::kNotAFolder, missing)},
      {"a folder in its place",
       [&missing] {
         std::filesystem::remove(missing);
         std::filesystem::create_directory(missing);
       },
       WorkDirectoryNotice(FolderState::kReady, missing)},
      {"path emptied", [&f] { f.doc->config.WORKPATH.clear(); },
       WorkDirectoryNotice(FolderState::kUnset, "")},
  };
  f.service->SetUp({}, false);
  f.service->ScanWorkDirectory(false);
  EXPECT_TRUE(notices.empty());  // a usable folder is not worth a word
  for (const Step& step : steps) {
    notices.clear();
    step.act();
    f.service->ScanWorkDirectory(false);
    f.service->ScanWorkDirectory(false);
    EXPECT_EQ(notices, std::vector<std::string>{step.notice}) << step.what;
  }
}

TEST(QueueService, TimersScanAfterSetUpAndEveryThreeSecondsAfter) {
  ServiceFixture f("", 1);
  f.service->SetUp({}, false);
  const uint64_t start = f.clock.NowMs();
  EXPECT_EQ(f.service->RunDueTimers(), kFirstScanAfterMs);
  f.clock.SleepMs(kFirstScanAfterMs);
  f.Drop("a.plt");
  EXPECT_EQ(f.service->RunDueTimers(), kStatusIntervalMs - kFirstScanAfterMs);
  EXPECT_EQ(f.service->TimedScans(), 1u);
  EXPECT_EQ(f.service->queue.Rows().size(), 1u);
  f.clock.SleepMs(static_cast<uint32_t>(kStatusIntervalMs - kFirstScanAfterMs));
  // The status timer shows the connection and the raster position reported last.
  f.service->link.rasterPosition = RasterPosition{12345, 7, 1};
  f.service->RunDueTimers();
  EXPECT_EQ(f.service->status.Current(StatusSlot::kConnection), "脱机");
  EXPECT_EQ(f.service->status.Current(StatusSlot::kRasterPosition),
            "光栅位置:12345:0007          ");
  EXPECT_EQ(f.service->TimedScans(), 1u);
  f.clock.SleepMs(
      static_cast<uint32_t>(start + kFirstScanAfterMs + kScanIntervalMs - f.clock.NowMs()));
  f.service->RunDueTimers();
  EXPECT_EQ(f.service->TimedScans(), 2u);
}

// The window's keypad and progress bar follow the print thread through the service.
TEST(QueueService, ForwardsTheKeypadLockAndTheProgress) {
  ServiceFixture f;
  std::mutex mutex;
  std::vector<bool> keypad;
  std::vector<int32_t> progress;
  f.service->onKeypadLocked = [&](bool locked) {
    std::lock_guard lock(mutex);
    keypad.push_back(locked);
  };
  test::ObserverHooks hooks(*f.service);
  hooks.progressChanged = [&](int32_t percent) {
    std::lock_guard lock(mutex);
    progress.push_back(percent);
  };
  f.Drop("c.plt");
  f.service->SetUp({});
  f.service->queue.Print(0);
  ASSERT_TRUE(f.RunUntil([&f] { return f.service->Idle() && !f.Jobs().empty(); }));
  f.service->TearDown();
  EXPECT_EQ(keypad, (std::vector<bool>{true, false}));
  ASSERT_GE(progress.size(), 2u);
  EXPECT_NE(std::find(progress.begin(), progress.end(), 100), progress.end());
  EXPECT_EQ(progress.back(), 0);
}

// A settings dialog closed while a job prints leaves that job its configuration (the
// print thread reads it throughout); the next job takes the new one.
TEST(QueueService, SettingsChangedDuringAJobWaitForTheNextJob) {
  ServiceFixture f;
  f.Drop("c.plt");
  f.service->SetUp({});
  const int32_t before = f.doc->config.USBTIMEOUT;
  PrintConfig changed = f.service->Settings();
  changed.USBTIMEOUT = before + 1;
  // The print thread holds at its first frame until the dialog has closed.
  std::mutex mutex;
  std::condition_variable turn;
  bool framed = false;
  bool dialogClosed = false;
  bool keptDuringJob = false;
  f.service->onFramePrepared = [&] {
    std::unique_lock lock(mutex);
    if (framed) return;
    framed = true;
    turn.notify_all();
    turn.wait(lock, [&dialogClosed] { return dialogClosed; });
    keptDuringJob = f.doc->config.USBTIMEOUT == before;
  };
  f.service->queue.Print(0);
  ASSERT_TRUE(f.RunUntil([&] {
    std::lock_guard lock(mutex);
    return framed;
  }));
  f.service->ChangeSettings(changed);
  EXPECT_EQ(f.service->Settings().USBTIMEOUT, before + 1);
  {
    std::lock_guard lock(mutex);
    dialogClosed = true;
  }
  turn.notify_all();
  ASSERT_TRUE(f.RunUntil([&f] { return f.service->Idle() && !f.Jobs().empty(); }));
  EXPECT_TRUE(keptDuringJob);
  // Taken before the next entry starts, even one started before the next scan.
  f.service->queue.StartNextEntry();
  EXPECT_EQ(f.doc->config.USBTIMEOUT, before + 1);

  // With no job in hand a change is taken at once.
  changed.USBTIMEOUT = before + 2;
  f.service->ChangeSettings(changed);
  EXPECT_EQ(f.doc->config.USBTIMEOUT, before + 2);
}

}  // namespace
}  // namespace jetdesk
