// The queue's state transitions: which entry starts, how an ended job is retired, and the
// commands, driven with the selection as their input.

#include "queue/PrintQueue.h"

#include <gtest/gtest.h>

#include "queue/EntryTexts.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FollowingModel.h"
#include "raster/NozzleMapping.h"
#include "sim/VirtualPlotter.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk {
namespace {

// One cartridge fitted, in holder slot 0.
constexpr const char* kOneCartridge =
    "[CTRPARAM]\nJetPrintHead=1\n[JetPrintHeadOpenStatus]\nJetPrintHeadOpenStatus0=1\n"
    "JetPrintHeadOpenStatus1=1\n";
// A drawing 50 cm long, so start positions of 10 and 12.35 cm lie inside it.
constexpr const char* kPlot = "IN;PU0,0;PD20000,0,20000,1200,0,1200,0,0;";

// The cartridge in holder slot 0 is not fitted: preparing a job says so.
constexpr const char* kNoCartridgeFitted = "[CTRPARAM]\nJetPrintHead=1\n";
// Real time after which a lock still held counts as held for good.
constexpr std::chrono::seconds kLockBound{5};

// Records like RecordingPrompt and lets a test act while a message is shown.
class ProbingPrompt final : public UserPrompt {
 public:
  explicit ProbingPrompt(UserPrompt& inner) : inner_(inner) {}
  void ShowMessage(std::string_view text) override {
    inner_.ShowMessage(text);
    if (onMessage) onMessage();
  }
  bool AskYesNo(std::string_view text) override { return inner_.AskYesNo(text); }
  std::function<void()> onMessage;  // runs while each message is shown; may be empty

 private:
  UserPrompt& inner_;
};

// Virtual time that lets a test act while the program waits (the plot-file reader pauses
// between attempts to open a file).
class HookedClock final : public Clock {
 public:
  uint64_t NowMs() override { return time_.NowMs(); }
  void SleepMs(uint32_t ms) override {
    if (onSleep) onSleep();
    time_.SleepMs(ms);
  }
  std::function<void()> onSleep;  // runs at every pause; may be empty

 private:
  VirtualClock time_;
};

// Takes jobs the way the print thread does, without printing them: the test lets go of
// them.
class JobsTaken final : public JobTaker {
 public:
  bool Submit(std::unique_ptr<PreparedJob> job) override {
    if (phase != JobPhase::kIdle) return false;
    taken = std::move(job);
    cancel.reset();
    phase = JobPhase::kStarting;
    return true;
  }
  void Cancel(EntryId entry, JobEndCause cause) override {
    if (phase != JobPhase::kIdle && taken && entry == taken->entry) cancel = cause;
  }
  JobPhase Phase() const override { return phase; }

  std::unique_ptr<PreparedJob> taken;  // the job handed over last
  std::optional<JobEndCause> cancel;   // the cancel asked of the job in hand
  JobPhase phase = JobPhase::kIdle;    // where the job in hand is
};

struct QueueFixture {
  test::TempDir dir;
  HookedClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  ProbingPrompt probe{prompt};
  StatusTexts texts;
  JobsTaken jobs;
  std::unique_ptr<COrvixD4ServerDoc> doc;
  std::unique_ptr<PrintQueue> queue;

  explicit QueueFixture(int deleteFile = 1, const char* head = kOneCartridge) {
    const auto config = dir.WriteFile("config.ini", std::string(head) + "[PRINT]\nDELETEFILE=" +
                                                        std::to_string(deleteFile) + "\n");
    doc = std::make_unique<COrvixD4ServerDoc>(DocumentServices{clock, glyphs, probe}, config);
    queue = std::make_unique<PrintQueue>(QueueLinks{*doc, jobs, texts, probe});
    // As in the window, which shows each job's preview while it prints.
    queue->ShowJobPreviews(true);
  }

  // Appends a plot file `name` (written into the folder) with `status`.
  std::string Add(const std::string& name, EntryStatus status) {
    const std::string path = dir.WriteFile(name, kPlot).string();
    queue->Append(status, path);
    return path;
  }
  EntryStatus Status(int row) const { return queue->Rows().at(static_cast<size_t>(row)).status; }
  // Stands in for the print thread telling that the job it was handed has ended.
  void EndJob(bool complete) {
    JobEnd end;
    end.entry = jobs.taken ? jobs.taken->entry : EntryId::kNone;
    end.complete = complete;
    end.cause = jobs.cancel.value_or(JobEndCause::kRanOut);
    queue->EndJob(end);
  }
  // Stands in for the print thread letting go of the job it was handed.
  void ReleaseJob() {
    jobs.taken.reset();
    jobs.phase = JobPhase::kIdle;
  }
};

// A position dialog that presses "设置" with `setCm` (when given), then closes with
// "打印" and `cm`, or with "取消".
struct ScriptedDialog final : PositionDialog {
  float cm = 0;
  bool print = true;
  float setCm = -1;
  bool Run(float& typed, const std::function<void(float)>& setPressed) override {
    if (setCm >= 0) setPressed(setCm);
    typed = cm;
    return print;
  }
};

TEST(PrintQueue, StartsTheFirstWaitingEntryAndHandsItOver) {
  QueueFixture f;
  f.Add("a.plt", EntryStatus::kHeld);
  const std::string b = f.Add("b.plt", EntryStatus::kWaiting);
  f.Add("c.plt", EntryStatus::kWaiting);
  f.queue->StartNextEntry();
  EXPECT_EQ(f.Status(0), EntryStatus::kHeld);
  EXPECT_EQ(f.Status(1), EntryStatus::kPrinting);
  EXPECT_EQ(f.Status(2), EntryStatus::kWaiting);
  ASSERT_TRUE(f.jobs.taken);
  EXPECT_EQ(f.jobs.taken->path, b);
  EXPECT_EQ(f.jobs.phase, JobPhase::kStarting);
  EXPECT_EQ(f.texts.Current(StatusSlot::kRasterPosition), b);
  EXPECT_TRUE(f.queue->Rows()[1].size.has_value());
  EXPECT_EQ(f.doc->preview.mode, kPrintPreview);
  EXPECT_TRUE(f.doc->preview.jobPrinting);
  EXPECT_EQ(f.doc->preview.jobGeometry.bandCount, f.jobs.taken->geometry.bandCount);

  // Nothing more starts while the thread holds the job, nor while a row still prints.
  f.queue->StartNextEntry();
  EXPECT_EQ(f.Status(2), EntryStatus::kWaiting);
  f.ReleaseJob();
  f.queue->StartNextEntry();
  EXPECT_FALSE(f.jobs.taken);
  EXPECT_EQ(f.Status(2), EntryStatus::kWaiting);
}

TEST(PrintQueue, PassesOverFilesStillBeingWritten) {
  QueueFixture f;
  const std::string a = f.Add("a.plt", EntryStatus::kWaiting);
  f.Add("b.plt", EntryStatus::kWaiting);
  f.queue->StartNextEntry([&a](const std::string& path) { return path != a; });
  EXPECT_EQ(f.Status(0), EntryStatus::kWaiting);
  EXPECT_EQ(f.Status(1), EntryStatus::kPrinting);
}

// A scan lists new files only; a file retired (deleted) while the scan ran stays gone.
TEST(PrintQueue, ScanAppendsUnlistedFilesThatStillExist) {
  QueueFixture f;
  const std::string a = f.Add("a.plt", EntryStatus::kHeld);
  const std::string b = f.dir.WriteFile("b.plt", kPlot).string();
  const std::string gone = (f.dir.path() / "gone.plt").string();
  f.queue->AppendUnlisted({a, b, gone, b}, EntryStatus::kWaiting);
  const std::vector<QueueEntry> rows = f.queue->Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], QueueEntry::New(EntryStatus::kHeld, a));
  EXPECT_EQ(rows[1], QueueEntry::New(EntryStatus::kWaiting, b));
}

TEST(PrintQueue, AnEntryThatCannotBePreparedIsHeld) {
  QueueFixture f;
  f.queue->Append(EntryStatus::kWaiting, (f.dir.path() / "gone.plt").string());
  f.queue->StartNextEntry();
  EXPECT_EQ(f.Status(0), EntryStatus::kHeld);
  EXPECT_EQ(f.jobs.phase, JobPhase::kIdle);
  // The usual message, then why.
  ASSERT_EQ(f.prompt.messages.size(), 2u);
  EXPECT_EQ(f.prompt.messages[0], kBadPositionMessage);
  EXPECT_NE(f.prompt.messages[1].find("gone.plt"), std::string::npos);
}

// The drawing and the file must be the same bytes: a file that turns up or changes while
// its entry starts is read again once it has settled.
TEST(PrintQueue, AFileThatChangesWhileItIsReadDoesNotStartYet) {
  QueueFixture f;
  const std::string path = (f.dir.path() / "a.plt").string();
  f.queue->Append(EntryStatus::kWaiting, path);
  f.clock.onSleep = [&f] {
    f.dir.WriteFile("a.plt", kPlot);
    f.clock.onSleep = nullptr;
  };
  f.queue->StartNextEntry();
  EXPECT_EQ(f.Status(0), EntryStatus::kWaiting);
  EXPECT_EQ(f.jobs.phase, JobPhase::kIdle);
  EXPECT_TRUE(f.prompt.messages.empty());
  f.queue->StartNextEntry();
  EXPECT_EQ(f.Status(0), EntryStatus::kPrinting);
}

struct RetireCase {
  const char* name;
  int deleteFile;                     // DELETEFILE
  int copies;                         // copies before the job
  bool cancelledMark;                 // the job was aborted
  bool jobComplete;                   // every band printed and the job closed
  std::optional<EntryStatus> status;  // status after; none when the row is gone
  int copiesAfter;
  bool remarkKept;  // the start position stays
  bool fileKept;
};

class RetiringAJob : public testing::TestWithParam<RetireCase> {};

TEST_P(RetiringAJob, FollowsCopiesMarkAndOutcome) {
  const RetireCase& c = GetParam();
  QueueFixture f(c.deleteFile);
  const std::string path = f.Add("a.plt", EntryStatus::kHeld);
  ScriptedDialog dialog;
  dialog.cm = 10;
  f.queue->PrintFromPosition(0, dialog);
  while (f.queue->Rows()[0].copies < c.copies) f.queue->AddCopy(0);
  f.queue->StartNextEntry();
  ASSERT_EQ(f.Status(0), EntryStatus::kPrinting);
  if (c.cancelledMark) f.queue->AbortCurrentJob();

  f.EndJob(c.jobComplete);
  const std::vector<QueueEntry> rows = f.queue->Rows();
  if (!c.status) {
    EXPECT_TRUE(rows.empty());
  } else {
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].status, *c.status);
    EXPECT_EQ(rows[0].copies, c.copiesAfter);
    EXPECT_EQ(rows[0].startCm.has_value(), c.remarkKept);
  }
  EXPECT_EQ(std::filesystem::exists(path), c.fileKept);
  EXPECT_FALSE(f.queue->CancelledMark());
}

INSTANTIATE_TEST_SUITE_P(Cases, RetiringAJob,
                         testing::Values(RetireCase{"CopyLeftGoesBackToWaiting", 1, 3, false, true,
                                                    EntryStatus::kWaiting, 2, true, true},
                                         RetireCase{"LastCopyDeletesTheFile", 1, 1, false, true,
                                                    std::nullopt, 0, false, false},
                                         RetireCase{"LastCopyKeptWithoutDeleteFile", 0, 1, false,
                                                    true, EntryStatus::kHeld, 1, false, true},
                                         RetireCase{"AbortedJobIsHeld", 1, 1, true, true,
                                                    EntryStatus::kHeld, 1, false, true},
                                         RetireCase{"EndedEarlyKeepsFileAndCopies", 1, 3, false,
                                                    false, EntryStatus::kHeld, 3, true, true},
                                         RetireCase{"EndedEarlyLastCopyKeepsFile", 1, 1, false,
                                                    false, EntryStatus::kHeld, 1, true, true}),
                         [](const testing::TestParamInfo<RetireCase>& param) {
                           return param.param.name;
                         });

// A file that is no longer what its job read stays, whatever the way it changed, and the
// next scan lists it as a new file.
TEST(PrintQueue, AFileChangedDuringItsJobIsKeptAndListedAgain) {
  const std::map<std::string, std::function<void(const std::filesystem::path&)>> changes = {
      {"grown",
       [](const std::filesystem::path& path) { std::ofstream(path, std::ios::app) << "PU0,0;"; }},
      {"replaced",
       [](const std::filesystem::path& path) {
         const std::filesystem::path fresh = path.string() + ".new";
         std::ofstream(fresh) << kPlot;
         std::filesystem::rename(fresh, path);
       }},
      {"rewritten in place",
       [](const std::filesystem::path& path) {
         const auto modified = std::filesystem::last_write_time(path);
         std::ofstream(path, std::ios::in | std::ios::out) << "IN";
         std::filesystem::last_write_time(path, modified + std::chrono::seconds(1));
       }},
  };
  for (const auto& [name, change] : changes) {
    QueueFixture f;
    const std::string path = f.Add("m.plt", EntryStatus::kWaiting);
    f.queue->StartNextEntry();
    ASSERT_EQ(f.Status(0), EntryStatus::kPrinting) << name;
    change(path);
    f.EndJob(true);
    EXPECT_TRUE(f.queue->Rows().empty()) << name;
    EXPECT_TRUE(std::filesystem::exists(path)) << name;
    f.queue->AppendUnlisted({path}, EntryStatus::kWaiting);
    EXPECT_EQ(f.queue->Rows(),
              std::vector<QueueEntry>{QueueEntry::New(EntryStatus::kWaiting, path)})
        << name;
  }
}

// A printed file that cannot be deleted (a read-only folder) is said so once and not
// listed again; only a new version of it prints.
TEST(PrintQueue, APrintedFileThatCannotBeDeletedDoesNotPrintAgain) {
  QueueFixture f;
  std::vector<std::string> notices;
  f.queue->onNotice = [&notices](const std::string& text) { notices.push_back(text); };
  f.queue->deletePrintedFile = [](const std::string&) { return false; };
  const std::string path = f.Add("m.plt", EntryStatus::kWaiting);
  f.queue->StartNextEntry();
  f.EndJob(true);
  EXPECT_TRUE(f.queue->Rows().empty());
  EXPECT_EQ(notices, std::vector<std::string>{kPrintedNotDeletedNotice + path});
  EXPECT_EQ(f.texts.Current(StatusSlot::kRunState), kPrintedNotDeletedStatus);
  for (int scan = 0; scan < 2; ++scan) {
    f.queue->AppendUnlisted({path}, EntryStatus::kWaiting);
    EXPECT_TRUE(f.queue->Rows().empty()) << scan;
  }
  std::ofstream(path, std::ios::app) << "PU0,0;";
  f.queue->AppendUnlisted({path}, EntryStatus::kWaiting);
  EXPECT_EQ(f.queue->Rows(), std::vector<QueueEntry>{QueueEntry::New(EntryStatus::kWaiting, path)});
  EXPECT_EQ(notices.size(), 1u);
}

TEST(PrintQueue, CancelHoldsTheEntryAndEndsWhateverJobRuns) {
  QueueFixture f;
  const std::string a = f.Add("a.plt", EntryStatus::kWaiting);
  f.Add("b.plt", EntryStatus::kWaiting);
  f.queue->StartNextEntry();
  f.queue->Cancel(0);
  EXPECT_EQ(f.Status(0), EntryStatus::kHeld);
  EXPECT_EQ(f.jobs.cancel, JobEndCause::kCancelled);
  // The job closes later: the row is already held, so nothing is retired and the file
  // stays; the mark waits for the next job that ends.
  f.EndJob(false);
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_TRUE(f.queue->CancelledMark());
  f.ReleaseJob();
  f.queue->StartNextEntry();
  ASSERT_EQ(f.Status(1), EntryStatus::kPrinting);
  f.EndJob(true);
  EXPECT_EQ(f.Status(1), EntryStatus::kHeld);  // held, not deleted, by the earlier cancel
  EXPECT_FALSE(f.queue->CancelledMark());

  // No selection: nothing at all.
  f.queue->Cancel(-1);
  EXPECT_FALSE(f.jobs.cancel);
  EXPECT_FALSE(f.queue->CancelledMark());
}

TEST(PrintQueue, PrintAndCopyCommands) {
  QueueFixture f;
  f.Add("a.plt", EntryStatus::kHeld);
  f.Add("b.plt", EntryStatus::kWaiting);
  const CommandOutcome nothingSelected = f.queue->Print(-1);
  EXPECT_EQ(nothingSelected.result, CommandResult::kRefused);
  EXPECT_EQ(nothingSelected.reason, kSelectToPrintMessage);
  EXPECT_TRUE(f.prompt.messages.empty());  // the caller shows it
  f.queue->Print(0);
  EXPECT_EQ(f.Status(0), EntryStatus::kWaiting);

  for (int i = 0; i < 12; ++i) f.queue->AddCopy(1);
  EXPECT_EQ(f.queue->Rows()[1].copies, 10);
  for (int i = 0; i < 12; ++i) f.queue->RemoveCopy(1);
  EXPECT_EQ(f.queue->Rows()[1].copies, 1);
  f.queue->StartNextEntry();  // row 0 prints: its copies are left alone
  EXPECT_EQ(f.queue->AddCopy(0).result, CommandResult::kRefused);
  EXPECT_EQ(f.queue->Rows()[0].copies, 1);
}

// The page's hold stops only the job of the entry it holds: holding a waiting entry
// leaves another entry's job printing, holding the printing entry cancels its own job.
TEST(PrintQueue, HoldCancelsOnlyTheHeldEntrysJob) {
  QueueFixture f;
  f.Add("a.plt", EntryStatus::kWaiting);
  f.Add("b.plt", EntryStatus::kWaiting);
  f.queue->StartNextEntry();
  const EntryId printing = f.queue->IdAt(0);
  EXPECT_EQ(f.queue->Hold(f.queue->IdAt(1)).result, CommandResult::kDone);
  EXPECT_EQ(f.Status(1), EntryStatus::kHeld);
  EXPECT_FALSE(f.jobs.cancel);
  EXPECT_FALSE(f.queue->CancelledMark());
  EXPECT_EQ(f.queue->Hold(printing).result, CommandResult::kDone);
  EXPECT_EQ(f.jobs.cancel, JobEndCause::kCancelled);
  EXPECT_EQ(f.Status(0), EntryStatus::kHeld);
  EXPECT_EQ(f.queue->Hold(EntryId{999}).result, CommandResult::kGone);
}

TEST(PrintQueue, MovesKeepThePrintingRowInPlace) {
  QueueFixture f;
  const std::string a = f.Add("a.plt", EntryStatus::kWaiting);
  const std::string b = f.Add("b.plt", EntryStatus::kHeld);
  const std::string c = f.Add("c.plt", EntryStatus::kHeld);
  EXPECT_EQ(f.queue->MoveUp(1).row, 0);
  EXPECT_EQ(f.queue->Rows()[0].path, b);
  EXPECT_EQ(f.queue->Priority(2).row, 0);
  EXPECT_EQ(f.queue->Rows()[0].path, c);
  EXPECT_EQ(f.queue->MoveDown(0).row, 1);
  EXPECT_EQ(f.queue->Rows()[1].path, c);
  EXPECT_EQ(f.queue->MoveDown(2).row, 2);  // past the end: not offered, nothing happens

  f.queue->StartNextEntry();  // a, now last, prints
  const CommandOutcome refused = f.queue->MoveUp(2);
  EXPECT_EQ(refused.row, 2);
  EXPECT_EQ(refused.reason, kDoNotMoveMessage);
  EXPECT_EQ(f.queue->Rows()[2].path, a);
}

TEST(PrintQueue, DeleteSparesThePrintingEntry) {
  QueueFixture f;
  const std::string a = f.Add("a.plt", EntryStatus::kWaiting);
  const std::string b = f.Add("b.plt", EntryStatus::kHeld);
  const std::string c = f.Add("c.plt", EntryStatus::kHeld);
  f.queue->StartNextEntry();
  EXPECT_EQ(f.queue->Delete(std::vector<int>{0, 1, 2}).reason, kStillPrintingMessage);
  ASSERT_EQ(f.queue->Rows().size(), 1u);
  EXPECT_EQ(f.queue->Rows()[0].path, a);
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(b));
  EXPECT_FALSE(std::filesystem::exists(c));
}

TEST(PrintQueue, PrintFromAGivenPosition) {
  QueueFixture f;
  f.Add("a.plt", EntryStatus::kHeld);
  f.Add("b.plt", EntryStatus::kWaiting);
  ScriptedDialog dialog;

  // 12.345 cm is stored as 12.35 and starts the job at 4940 plot units.
  dialog.cm = 12.345f;
  f.queue->PrintFromPosition(0, dialog);
  EXPECT_EQ(RemarkText(f.queue->Rows()[0].startCm), "从12.35厘米处开始");
  EXPECT_EQ(f.Status(0), EntryStatus::kWaiting);
  EXPECT_EQ(StartUnitsFromCm(f.queue->Rows()[0].startCm.value()), 4940);
  EXPECT_EQ(StartUnitsFromCm(ShownStartCm(10.0f)), 3999);
  f.queue->StartNextEntry();
  ASSERT_TRUE(f.jobs.taken);
  EXPECT_EQ(f.jobs.taken->geometry.startUnits, 4940);
  ASSERT_TRUE(f.doc->preview.shown);
  EXPECT_EQ(f.doc->preview.shown->geometry.startUnits, 4940);

  // Waiting or printing entries and no selection are refused with their messages.
  EXPECT_EQ(f.queue->PrintFromPosition(1, dialog).reason, kStopBeforePositionMessage);
  EXPECT_EQ(f.queue->PrintFromPosition(-1, dialog).reason, kSelectForPositionMessage);
}

TEST(PrintQueue, PositionsThatDoNotCountChangeNothing) {
  struct Case {
    float cm;
    bool print;
  };
  for (const Case c : {Case{0, true}, Case{0.0001f, true}, Case{5, false}}) {
    QueueFixture f;
    f.Add("a.plt", EntryStatus::kHeld);
    ScriptedDialog dialog;
    dialog.cm = c.cm;
    dialog.print = c.print;
    f.queue->PrintFromPosition(0, dialog);
    EXPECT_EQ(f.Status(0), EntryStatus::kHeld) << c.cm;
    EXPECT_FALSE(f.queue->Rows()[0].startCm.has_value()) << c.cm;
  }
  EXPECT_EQ(PositionFromText("abc"), 0.0f);
  EXPECT_EQ(PositionFromText("7.5cm"), 7.5f);
}

TEST(PrintQueue, SetButtonPreviewsFromThePosition) {
  QueueFixture f;
  f.Add("a.plt", EntryStatus::kHeld);
  ScriptedDialog dialog;
  dialog.setCm = 10;
  dialog.print = false;
  f.queue->PrintFromPosition(0, dialog);
  EXPECT_EQ(RemarkText(f.queue->Rows()[0].startCm), "从10.00厘米处开始");
  EXPECT_EQ(f.Status(0), EntryStatus::kHeld);  // cancelled afterwards: still held
  EXPECT_EQ(f.doc->preview.mode, kPrintPreview);
  ASSERT_TRUE(f.doc->preview.shown);
  EXPECT_EQ(f.doc->preview.shown->geometry.startUnits, 3999);
  EXPECT_EQ(f.queue->PositionValue(), 10.0f);
}

TEST(PrintQueue, PreviewCommandsShowTheirDrawingAndSize) {
  QueueFixture f;
  f.Add("a.plt", EntryStatus::kHeld);
  f.queue->ShowDrawing(0);
  EXPECT_EQ(f.doc->preview.mode, kDrawingView);
  ASSERT_TRUE(f.doc->preview.shown);
  const uint64_t version = f.doc->preview.version;
  EXPECT_EQ(f.queue->Rows()[0].size, SizeOf(f.doc->preview.shown->geometry, f.doc->config));
  EXPECT_EQ(SizeText(f.queue->Rows()[0].size).rfind("宽度=", 0), 0u);
  f.queue->ShowSegmented(0);
  EXPECT_EQ(f.doc->preview.mode, kSegmentedView);
  f.queue->ShowOutput(0);
  EXPECT_EQ(f.doc->preview.mode, kOutputView);
  EXPECT_EQ(f.doc->preview.version, version);  // these show the job, not a drawing
  f.queue->ShowPrintPreview(-1);               // no selection: nothing
  EXPECT_EQ(f.doc->preview.mode, kOutputView);
  f.queue->ShowPrintPreview(0);
  EXPECT_EQ(f.doc->preview.mode, kPrintPreview);
  EXPECT_GT(f.doc->preview.version, version);
}

// A window's list model follows the queue by its events alone, the end of a job included.
TEST(PrintQueue, AListModelFollowsEveryChangeByItsEvents) {
  QueueFixture f;
  std::vector<QueueRow> model;
  std::vector<RowEvent> events;
  f.queue->onRowEvent = [&](const RowEvent& event) {
    events.push_back(event);
    test::ApplyCheckedRowEvent(model, event);
  };
  const std::function<void()> steps[] = {
      [&f] { f.Add("a.plt", EntryStatus::kHeld); },
      [&f] { f.Add("b.plt", EntryStatus::kWaiting); },
      [&f] { f.Add("c.plt", EntryStatus::kHeld); },
      [&f] { f.queue->Priority(2); },
      [&f] { f.queue->AddCopy(0); },
      [&f] { f.queue->StartNextEntry(); },  // b prints and gets its size
      [&f] { f.queue->ShowDrawing(0); },
      [&f] { f.queue->Print(1); },
      [&f] { f.EndJob(true); },  // b goes
      [&f] { f.queue->Delete(std::vector<int>{0}); },
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    EXPECT_EQ(model, f.queue->Listing()) << "after step " << i;
  }
  ASSERT_FALSE(events.empty());
}

// A command aimed at an entry reaches that entry, even after the print thread removed a
// row above it; one whose entry is gone changes nothing.
TEST(PrintQueue, CommandsByIdSurviveARowRemovedMeanwhile) {
  QueueFixture f;
  f.Add("a.plt", EntryStatus::kWaiting);
  const std::string b = f.Add("b.plt", EntryStatus::kHeld);
  f.Add("c.plt", EntryStatus::kHeld);
  f.queue->StartNextEntry();
  const EntryId printing = f.queue->IdAt(0);
  const EntryId selected = f.queue->IdAt(1);  // b, as the window's selection holds it
  f.EndJob(true);                             // a printed and goes; b is now row 0
  f.queue->AddCopy(selected);
  f.queue->Print(selected);
  const std::vector<QueueEntry> rows = f.queue->Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].path, b);
  EXPECT_EQ(rows[0].copies, 2);
  EXPECT_EQ(rows[0].status, EntryStatus::kWaiting);
  EXPECT_EQ(rows[1].copies, 1);
  EXPECT_EQ(rows[1].status, EntryStatus::kHeld);

  f.queue->AddCopy(printing);
  EXPECT_EQ(f.queue->MoveDown(printing).row, -1);
  EXPECT_EQ(f.queue->Rows(), rows);
}

// A message shown while a job is prepared (a cartridge set-up that cannot print) leaves
// the rows free: the print thread and the window must not wait on an open message box.
TEST(PrintQueue, MessagesWhileAJobIsPreparedLeaveTheRowsFree) {
  QueueFixture f(1, kNoCartridgeFitted);
  f.Add("a.plt", EntryStatus::kWaiting);
  std::vector<std::future<std::vector<QueueEntry>>> readers;  // outlive the lock
  std::vector<bool> rowsFree;
  f.probe.onMessage = [&f, &readers, &rowsFree] {
    readers.push_back(std::async(std::launch::async, [&f] { return f.queue->Rows(); }));
    rowsFree.push_back(readers.back().wait_for(kLockBound) == std::future_status::ready);
  };
  f.queue->StartNextEntry();
  ASSERT_FALSE(rowsFree.empty());
  EXPECT_EQ(f.prompt.messages.front(), kBadCartridgeSetup);
  for (size_t i = 0; i < rowsFree.size(); ++i) EXPECT_TRUE(rowsFree[i]) << f.prompt.messages[i];
}

// In the background the entry prints from the moment it is chosen and its job is handed
// over when the owner's thread takes it; a cancel meanwhile drops the job, and the next
// entry starts only once the preparation under way has been taken.
TEST(PrintQueue, AJobPreparedInTheBackgroundIsHandedOverOnTheQueuesThread) {
  QueueFixture f;
  f.queue->SetPreparationMode(PreparationMode::kBackground);
  f.Add("a.plt", EntryStatus::kWaiting);
  const std::string b = f.Add("b.plt", EntryStatus::kWaiting);
  const auto takeWhenReady = [&f] {
    // The worker finishes on its own; only this thread hands the job over.
    while (f.queue->Preparing()) {
      f.queue->TakePreparedJob();
      std::this_thread::yield();
    }
  };

  f.queue->StartNextEntry();
  EXPECT_EQ(f.Status(0), EntryStatus::kPrinting);
  EXPECT_FALSE(f.jobs.taken);
  f.queue->Cancel(0);
  f.queue->StartNextEntry();  // nothing else starts while a preparation is under way
  EXPECT_EQ(f.Status(1), EntryStatus::kWaiting);
  takeWhenReady();
  EXPECT_FALSE(f.jobs.taken);
  EXPECT_EQ(f.Status(0), EntryStatus::kHeld);

  f.queue->StartNextEntry();
  EXPECT_EQ(f.Status(1), EntryStatus::kPrinting);
  takeWhenReady();
  ASSERT_TRUE(f.jobs.taken);
  EXPECT_EQ(f.jobs.taken->path, b);
  EXPECT_EQ(f.doc->preview.mode, kPrintPreview);
  EXPECT_TRUE(f.queue->Rows()[1].size.has_value());
}

}  // namespace
}  // namespace jetdesk
