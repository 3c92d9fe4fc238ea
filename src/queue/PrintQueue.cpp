#include "queue/PrintQueue.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "queue/QueueCommands.h"

namespace jetdesk {
namespace {

// Bounds the copy commands keep the copies within.
constexpr int kFewestCopies = 1;
constexpr int kMostCopies = 10;

// A real entry's id, as opposed to no selection or a row past the end.
bool IsEntry(EntryId id) {
  return id != EntryId::kNone && id != EntryId::kUnlisted;
}

// True when nothing is left at `path`.
bool RemoveFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return !error;
}

}  // namespace

struct PrintQueue::Pending {
  std::vector<EntryChange> changes;   // status changes, in order
  std::vector<RowEvent> rowEvents;    // row events, in order
  std::vector<std::string> messages;  // messages to show, in order
  std::vector<std::string> notices;   // notices for the operator's log, in order
  bool previewChanged = false;        // the preview must be repainted
  bool zoomReset = false;             // ... back at 100 %
};

// Locks the rows for one change and, when it ends, records the row events that turn the
// rows it found into the rows it leaves.
class SCOPED_CAPABILITY PrintQueue::Edit {
 public:
  Edit(PrintQueue& queue, Pending& pending) ACQUIRE(queue.mutex_)
      : queue_(queue), pending_(pending), lock_(queue.mutex_), before_(Rows(queue)) {}
  ~Edit() RELEASE() {
    for (RowEvent& event : RowEventsBetween(before_, Rows(queue_))) {
      pending_.rowEvents.push_back(std::move(event));
    }
  }
  Edit(const Edit&) = delete;
  Edit& operator=(const Edit&) = delete;

 private:
  // The rows, which the lock taken in the constructor guards.
  static const std::vector<QueueRow>& Rows(const PrintQueue& queue) NO_THREAD_SAFETY_ANALYSIS {
    return queue.rows_;
  }

  PrintQueue& queue_;
  Pending& pending_;
  MutexLock lock_;                // released last, after the events are recorded
  std::vector<QueueRow> before_;  // the rows when the change began
};

PrintQueue::PrintQueue(QueueLinks links)
    : deletePrintedFile(RemoveFile),
      links_(links),
      preparer_(links.document.services.clock, links.document.services.glyphs) {
  preparer_.onFinished = [this] {
    if (onPrepared) onPrepared();
  };
}

std::vector<QueueEntry> PrintQueue::Rows() const {
  MutexLock lock(mutex_);
  std::vector<QueueEntry> entries;
  entries.reserve(rows_.size());
  for (const QueueRow& row : rows_) entries.push_back(row.entry);
  return entries;
}

std::vector<QueueRow> PrintQueue::Listing() const {
  MutexLock lock(mutex_);
  return rows_;
}

std::optional<QueueEntry> PrintQueue::Entry(EntryId id) const {
  MutexLock lock(mutex_);
  const int row = RowOf(id);
  if (row < 0) return std::nullopt;
  return rows_[static_cast<size_t>(row)].entry;
}

EntryId PrintQueue::IdAt(int row) const {
  if (row < 0) return EntryId::kNone;
  MutexLock lock(mutex_);
  if (row >= static_cast<int>(rows_.size())) return EntryId::kUnlisted;
  return rows_[static_cast<size_t>(row)].id;
}

int PrintQueue::RowOf(EntryId id) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

bool PrintQueue::Listed(const std::string& path) const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [&path](const QueueRow& row) { return row.entry.path == path; });
}

void PrintQueue::AppendRow(EntryStatus status, const std::string& path, Pending& pending) {
  rows_.push_back({EntryId{++lastId_}, QueueEntry::New(status, path)});
  pending.changes.push_back({path, std::nullopt, status, rows_.back().entry.copies});
}

void PrintQueue::Append(EntryStatus status, const std::string& path) {
  Pending pending;
  {
    Edit edit(*this, pending);
    AppendRow(status, path, pending);
  }
  Announce(pending);
}

void PrintQueue::AppendUnlisted(const std::vector<std::string>& found, EntryStatus status) {
  Pending pending;
  {
    Edit edit(*this, pending);
    for (const std::string& path : found) {
      if (Listed(path)) continue;
      const std::optional<FileIdentity> identity = IdentityOf(path);
      if (!identity || printedKept_.StillAsPrinted(path, *identity)) continue;
      AppendRow(status, path, pending);
    }
  }
  Announce(pending);
}

int PrintQueue::FirstWithStatus(EntryStatus status) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].entry.status == status) return static_cast<int>(i);
  }
  return -1;
}

void PrintQueue::SetStatus(QueueEntry& entry, EntryStatus status, Pending& pending) {
  if (entry.status == status) return;
  pending.changes.push_back({entry.path, entry.status, status, entry.copies});
  entry.status = status;
}

void PrintQueue::Announce(Pending& pending) {
  for (const std::string& message : pending.messages) links_.prompt.ShowMessage(message);
  if (onNotice) {
    for (const std::string& notice : pending.notices) onNotice(notice);
  }
  if (onChange) {
    for (const EntryChange& change : pending.changes) onChange(change);
  }
  if (onRowEvent) {
    for (const RowEvent& event : pending.rowEvents) onRowEvent(event);
  }
  if (pending.previewChanged && onPreviewChanged) onPreviewChanged(pending.zoomReset);
}

// --- Starting and ending jobs ---------------------------------------------------------

void PrintQueue::StartNextEntry(const std::function<bool(const std::string&)>& settled) {
  // A job whose preparation has finished is handed over first.
  TakePreparedJob();
  // The print thread must have let go of the last job too (after a cancel it is still
  // closing the job on the plotter), and one job is prepared at a time. The entry of a
  // job that has ended stays printing until its end has been taken.
  if (links_.jobs.Phase() != JobPhase::kIdle || !preparer_.Idle()) return;
  if (onBeforeStart) onBeforeStart();
  Pending pending;
  const EntryId chosen = ChooseEntryToStart(settled, pending);
  if (chosen != EntryId::kNone) StartEntry(chosen);
  Announce(pending);
  if (preparer_.Mode() == PreparationMode::kInline) TakePreparedJob();
}

EntryId PrintQueue::ChooseEntryToStart(const std::function<bool(const std::string&)>& settled,
                                       Pending& pending) {
  Edit edit(*this, pending);
  for (QueueRow& row : rows_) {
    if (row.entry.status == EntryStatus::kPrinting) return EntryId::kNone;
    if (row.entry.status == EntryStatus::kHeld) continue;
    if (settled && !settled(row.entry.path)) continue;
    // Printing from here: nothing else starts while the job is prepared unlocked.
    SetStatus(row.entry, EntryStatus::kPrinting, pending);
    return row.id;
  }
  return EntryId::kNone;
}

void PrintQueue::StartEntry(EntryId id) {
  const COrvixD4ServerDoc& document = links_.document;
  EntryPreparationRequest request{id, {}, document.config, document.limits};
  request.limits.jobPreview = jobPreviews_;
  {
    MutexLock lock(mutex_);
    request.entry = At(RowOf(id));
  }
  links_.status.Set(StatusSlot::kRasterPosition, request.entry.path);
  // Preparing reads the file: the rows stay free meanwhile.
  preparer_.Start(std::move(request));
}

bool PrintQueue::Preparing() const {
  return !preparer_.Idle();
}

void PrintQueue::TakePreparedJob() {
  std::optional<EntryPreparation> prepared = preparer_.TakeFinished();
  if (!prepared) return;
  Pending pending;
  pending.messages = std::move(prepared->messages);
  HandOver(*prepared, pending);
  Announce(pending);
}

void PrintQueue::HandOver(EntryPreparation& prepared, Pending& pending) {
  COrvixD4ServerDoc& document = links_.document;
  const EntryId id = prepared.id;
  JobGeometry jobGeometry;
  {
    Edit edit(*this, pending);
    const int row = RowOf(id);
    // Deleted, or cancelled while it was prepared: the job is not wanted any more.
    if (row < 0 || At(row).status != EntryStatus::kPrinting) return;
    QueueEntry& listed = At(row);
    if (!prepared.job.job) {
      pending.messages.emplace_back(kBadPositionMessage);
      if (!prepared.job.error.empty()) pending.messages.push_back(prepared.job.error);
      SetStatus(listed, EntryStatus::kHeld, pending);
      listed.startCm.reset();
      return;
    }
    if (!prepared.unchanged) {
      // Written to while it was read, so the drawing may be part of the file only. It
      // waits until the scans see it settle again.
      SetStatus(listed, EntryStatus::kWaiting, pending);
      return;
    }
    jobFileIdentity_ = prepared.readFrom;
    if (onJobStarting) {
      onJobStarting(id, listed, prepared.readFrom.value_or(FileIdentity{}),
                    prepared.job.job->geometry);
    }
    jobGeometry = prepared.job.job->geometry;
    prepared.job.job->entry = id;
    links_.jobs.Submit(std::move(prepared.job.job));
  }

  document.preview.jobGeometry = jobGeometry;
  if (prepared.job.preview) {
    document.Show(std::move(prepared.job.preview));
    document.preview.jobPrinting = true;
    document.preview.mode = kPrintPreview;
    pending.previewChanged = true;
  }
  // What is shown for a job printed from a start position is what remains of it.
  JobGeometry remaining = jobGeometry;
  remaining.lengthM = LengthFromStartM(jobGeometry);
  SetSize(id, prepared.entry.path, SizeOf(remaining, document.config), pending);
}

void PrintQueue::EndJob(const JobEnd& end, const std::optional<ResumeAt>& resumeAt) {
  Pending pending;
  const std::optional<QueueEntry> ended = Entry(end.entry);
  if (ended && onJobEnded) onJobEnded(ended->path, end.complete);
  std::string retired;
  {
    Edit edit(*this, pending);
    const int row = RowOf(end.entry);
    if (row >= 0 && At(row).status == EntryStatus::kPrinting) {
      RetireEntry(row, end, resumeAt, pending, retired);
    } else if (row >= 0 && !end.complete && resumeAt) {
      // Held by a cancel while it printed: printing it again continues where it stopped.
      At(row).startCm = resumeAt->startCm;
    }
  }
  // After the row has gone: the archive's copy may take a while, and nothing waits for
  // the lock meanwhile. A scan, which could list the file again, runs on this thread.
  if (!retired.empty()) RetireIfAsPrinted(retired, pending);
  Announce(pending);
}

void PrintQueue::RetireEntry(int row, const JobEnd& end, const std::optional<ResumeAt>& resumeAt,
                             Pending& pending, std::string& retired) {
  QueueEntry& entry = At(row);
  const int copies = entry.copies;
  if (!end.complete) {
    // Stopped by the controller, cancelled, or closed without its end-of-job answer: the
    // copy did not print, so the entry waits for the operator with its file and copies.
    cancelledMark_ = false;
    SetStatus(entry, EntryStatus::kHeld, pending);
    if (resumeAt) entry.startCm = resumeAt->startCm;
    links_.status.Set(StatusSlot::kRunState, kEndedText);
    return;
  }
  if (copies >= 2) {
    entry.copies = copies - 1;
    SetStatus(entry, EntryStatus::kWaiting, pending);
    return;
  }
  if (cancelledMark_) {
    // The toolbar's cancel holds the next entry to finish, whichever job it stopped.
    cancelledMark_ = false;
  } else if (links_.document.config.DELETEFILE == 1) {
    retired = entry.path;
    pending.changes.push_back({entry.path, entry.status, {}, entry.copies});
    rows_.erase(rows_.begin() + row);
    return;
  }
  SetStatus(entry, EntryStatus::kHeld, pending);
  entry.startCm.reset();
  links_.status.Set(StatusSlot::kRunState, kEndedText);
}

void PrintQueue::RetireIfAsPrinted(const std::string& path, Pending& pending) {
  const std::optional<FileIdentity> now = IdentityOf(path);
  // Written to or replaced since the job read it: what it holds now has not printed. It
  // stays, and without its row the next scan lists it as a new file.
  if (!now || now != jobFileIdentity_ || deletePrintedFile(path)) {
    links_.status.Set(StatusSlot::kRunState, kEndedText);
    return;
  }
  printedKept_.Remember(path, *now);
  pending.notices.push_back(kPrintedNotDeletedNotice + path);
  links_.status.Set(StatusSlot::kRunState, kPrintedNotDeletedStatus);
}

void PrintQueue::AbortCurrentJob() {
  MutexLock lock(mutex_);
  const int row = FirstWithStatus(EntryStatus::kPrinting);
  if (row < 0) return;
  cancelledMark_ = true;
  links_.jobs.Cancel(rows_[static_cast<size_t>(row)].id, JobEndCause::kQuit);
}

void PrintQueue::AppendHeld(const std::string& path, std::optional<float> startCm) {
  Pending pending;
  {
    Edit edit(*this, pending);
    auto listed = std::find_if(rows_.begin(), rows_.end(),
                               [&path](const QueueRow& row) { return row.entry.path == path; });
    if (listed == rows_.end()) {
      AppendRow(EntryStatus::kHeld, path, pending);
      rows_.back().entry.startCm = startCm;
    } else if (listed->entry.status != EntryStatus::kPrinting) {
      SetStatus(listed->entry, EntryStatus::kHeld, pending);
      listed->entry.startCm = startCm;
    }
  }
  Announce(pending);
}

bool PrintQueue::MarkPrintedBefore(const std::string& path, int64_t printedMs, bool hold) {
  Pending pending;
  bool marked = false;
  {
    Edit edit(*this, pending);
    for (QueueRow& row : rows_) {
      QueueEntry& entry = row.entry;
      if (entry.path != path || entry.status == EntryStatus::kPrinting) continue;
      entry.printedBeforeMs = printedMs;
      if (hold && entry.status == EntryStatus::kWaiting)
        SetStatus(entry, EntryStatus::kHeld, pending);
      marked = true;
    }
  }
  Announce(pending);
  return marked;
}

// --- Commands -------------------------------------------------------------------------

CommandOutcome PrintQueue::Print(EntryId selected) {
  Pending pending;
  CommandOutcome outcome;
  {
    Edit edit(*this, pending);
    const int row = RowOf(selected);
    if (row < 0) {
      outcome = IsEntry(selected) ? CommandOutcome::Gone()
                                  : CommandOutcome::Refused(kSelectToPrintMessage);
    } else if (At(row).status == EntryStatus::kHeld) {
      SetStatus(At(row), EntryStatus::kWaiting, pending);
    }
  }
  Announce(pending);
  return outcome;
}

CommandOutcome PrintQueue::Cancel(EntryId selected) {
  Pending pending;
  {
    Edit edit(*this, pending);
    if (selected == EntryId::kNone) return CommandOutcome::Done();
    const int printing = FirstWithStatus(EntryStatus::kPrinting);
    int target = RowOf(selected);
    if (target < 0) target = printing;
    if (target < 0) return CommandOutcome::Done();
    // The toolbar stops the plotter whichever entry is selected, and its mark holds the
    // next entry to finish.
    cancelledMark_ = true;
    if (printing >= 0) {
      links_.jobs.Cancel(rows_[static_cast<size_t>(printing)].id, JobEndCause::kCancelled);
    }
    QueueEntry& entry = At(target);
    SetStatus(entry, EntryStatus::kHeld, pending);
    entry.startCm.reset();
  }
  Announce(pending);
  return CommandOutcome::Done();
}

CommandOutcome PrintQueue::Hold(EntryId id) {
  Pending pending;
  {
    Edit edit(*this, pending);
    const int row = RowOf(id);
    if (row < 0) return CommandOutcome::Gone();
    QueueEntry& entry = At(row);
    if (entry.status == EntryStatus::kPrinting) links_.jobs.Cancel(id, JobEndCause::kCancelled);
    SetStatus(entry, EntryStatus::kHeld, pending);
    entry.startCm.reset();
  }
  Announce(pending);
  return CommandOutcome::Done();
}

CommandOutcome PrintQueue::Delete(const std::vector<int>& selectedRows) {
  std::vector<EntryId> selected;
  for (int row : selectedRows) selected.push_back(IdAt(row));
  return Delete(selected);
}

CommandOutcome PrintQueue::Delete(const std::vector<EntryId>& selected) {
  Pending pending;
  CommandOutcome outcome = CommandOutcome::Gone();
  std::vector<QueueEntry> deleted;
  {
    Edit edit(*this, pending);
    std::vector<int> doomed;
    for (EntryId id : selected) {
      const int row = RowOf(id);
      if (row < 0) continue;
      if (At(row).status == EntryStatus::kPrinting) {
        outcome = CommandOutcome::Refused(kStillPrintingMessage);
      } else {
        doomed.push_back(row);
      }
    }
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    if (!doomed.empty() && outcome.result == CommandResult::kGone) outcome = CommandOutcome::Done();
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
      deleted.push_back(At(*it));
      rows_.erase(rows_.begin() + *it);
      pending.changes.push_back(
          {deleted.back().path, deleted.back().status, {}, deleted.back().copies});
    }
  }
  // The rows go first; a scan, which runs on this thread, cannot list the files meanwhile.
  for (const QueueEntry& entry : deleted) RemoveFile(entry.path);  // a failure is ignored
  Announce(pending);
  return outcome;
}

CommandOutcome PrintQueue::MoveTo(EntryId selected, int offset, bool toTop) {
  Pending pending;
  CommandOutcome outcome;
  {
    Edit edit(*this, pending);
    const int row = RowOf(selected);
    if (row < 0) return CommandOutcome::Gone();
    outcome.row = row;
    if (At(row).status == EntryStatus::kPrinting) {
      outcome = CommandOutcome::Refused(kDoNotMoveMessage, row);
    } else {
      const int target = toTop ? 0 : row + offset;
      // Moves past either end are never offered; they change nothing.
      if (target >= 0 && target < static_cast<int>(rows_.size())) {
        const QueueRow moved = rows_[static_cast<size_t>(row)];
        rows_.erase(rows_.begin() + row);
        rows_.insert(rows_.begin() + target, moved);
        outcome.row = target;
      }
    }
  }
  Announce(pending);
  return outcome;
}

CommandOutcome PrintQueue::MoveUp(EntryId selected) {
  return MoveTo(selected, -1, false);
}
CommandOutcome PrintQueue::MoveDown(EntryId selected) {
  return MoveTo(selected, +1, false);
}
CommandOutcome PrintQueue::Priority(EntryId selected) {
  return MoveTo(selected, 0, true);
}

CommandOutcome PrintQueue::StepCopies(EntryId selected, int step) {
  Pending pending;
  CommandOutcome outcome;
  {
    Edit edit(*this, pending);
    const int row = RowOf(selected);
    if (row < 0) return CommandOutcome::Gone();
    QueueEntry& entry = At(row);
    // The window says nothing here; the page shows the refusal.
    if (entry.status == EntryStatus::kPrinting) return CommandOutcome::Refused({});
    const int copies = entry.copies;
    const bool allowed = step > 0 ? copies < kMostCopies : copies > kFewestCopies;
    if (allowed) entry.copies = copies + step;
  }
  Announce(pending);
  return outcome;
}

CommandOutcome PrintQueue::AddCopy(EntryId selected) {
  return StepCopies(selected, +1);
}
CommandOutcome PrintQueue::RemoveCopy(EntryId selected) {
  return StepCopies(selected, -1);
}

CommandOutcome PrintQueue::PrintFromPosition(EntryId selected, PositionDialog& dialog) {
  positionValue_ = 0;
  const std::optional<QueueEntry> before = Entry(selected);
  if (!before) {
    return IsEntry(selected) ? CommandOutcome::Gone()
                             : CommandOutcome::Refused(kSelectForPositionMessage);
  }
  const EntryStatus statusBefore = before->status;
  if (!StartPositionAllowed(statusBefore))
    return CommandOutcome::Refused(kStopBeforePositionMessage);
  const auto setPressed = [this, selected](float cm) {
    positionValue_ = cm;
    const std::optional<float> start = StartWorthKeeping(cm);
    if (!start) return;
    Pending pending;
    {
      Edit edit(*this, pending);
      const int row = RowOf(selected);
      if (row < 0) return;
      QueueEntry& entry = At(row);
      if (entry.status == EntryStatus::kHeld) entry.startCm = start;
    }
    Announce(pending);
    ShowPrintPreview(selected);
  };
  float cm = 0;
  const bool accepted = dialog.Run(cm, setPressed);
  if (!accepted) return CommandOutcome::Done();
  positionValue_ = cm;
  const std::optional<float> start = StartWorthKeeping(cm);
  if (!start) return CommandOutcome::Done();
  Pending pending;
  {
    Edit edit(*this, pending);
    const int row = RowOf(selected);
    if (row < 0) return CommandOutcome::Gone();
    QueueEntry& entry = At(row);
    entry.startCm = start;
    SetStatus(entry, EntryStatus::kWaiting, pending);
  }
  Announce(pending);
  return CommandOutcome::Done();
}

void PrintQueue::ShowRefusal(const CommandOutcome& outcome) {
  if (outcome.result == CommandResult::kRefused && !outcome.reason.empty()) {
    links_.prompt.ShowMessage(outcome.reason);
  }
}

// --- Preview commands -----------------------------------------------------------------

void PrintQueue::SetSize(EntryId id, const std::string& path, const MeasuredSize& size,
                         Pending& pending) {
  Edit edit(*this, pending);
  const int row = RowOf(id);
  if (row >= 0 && At(row).path == path) At(row).size = size;
}

void PrintQueue::PreviewOf(EntryId selected, int mode) {
  COrvixD4ServerDoc& document = links_.document;
  QueueEntry entry;
  {
    MutexLock lock(mutex_);
    const int row = RowOf(selected);
    if (row < 0) return;
    entry = At(row);
  }
  PreviewState& preview = document.preview;
  preview.mode = mode;
  // The segmented and output views show the job handed over last, and its size.
  MeasuredSize size = SizeOf(preview.jobGeometry, document.config);
  bool zoomReset = false;
  if (mode == kDrawingView || mode == kPrintPreview) {
    zoomReset = true;
    DrawingPreparation shown = mode == kDrawingView
                                   ? document.MeasureFile(entry.path)
                                   : document.PreviewFile(entry.path, entry.startCm, false);
    // Written whatever the preparation gave: nothing measured is no size.
    size = shown.placed ? SizeOf(shown.placed->geometry, document.config) : MeasuredSize{};
    document.Show(std::move(shown.placed));
    preview.jobPrinting = mode == kPrintPreview && entry.status == EntryStatus::kPrinting;
  }
  Pending pending;
  SetSize(selected, entry.path, size, pending);
  pending.previewChanged = true;
  pending.zoomReset = zoomReset;
  Announce(pending);
}

void PrintQueue::ShowDrawing(EntryId selected) {
  PreviewOf(selected, kDrawingView);
}
void PrintQueue::ShowPrintPreview(EntryId selected) {
  PreviewOf(selected, kPrintPreview);
}
void PrintQueue::ShowSegmented(EntryId selected) {
  PreviewOf(selected, kSegmentedView);
}
void PrintQueue::ShowOutput(EntryId selected) {
  PreviewOf(selected, kOutputView);
}

}  // namespace jetdesk
