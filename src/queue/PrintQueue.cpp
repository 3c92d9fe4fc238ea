#include "queue/PrintQueue.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace jetdesk {
namespace {

// Bounds the copy commands keep the copies within.
constexpr int kFewestCopies = 1;
constexpr int kMostCopies = 10;
// Characters of the copies text the copy commands read.
constexpr size_t kCopiesCharsRead = 9;
// A position must exceed this to count, centimetres.
constexpr float kLeastPositionCm = 0.0001f;

// True when nothing is left at `path`.
bool RemoveFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(path, error);
  return !error;
}

}  // namespace

struct PrintQueue::Pending {
  std::vector<EntryChange> changes;   // status changes, in order
  std::vector<std::string> messages;  // messages to show, in order
  std::vector<std::string> notices;   // notices for the operator's log, in order
  bool previewChanged = false;        // the preview must be repainted
  bool zoomReset = false;             // ... back at 100 %
};

PrintQueue::PrintQueue(QueueLinks links) : deletePrintedFile(RemoveFile), links_(links) {}

std::vector<QueueEntry> PrintQueue::Rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

bool PrintQueue::Listed(const std::string& path) const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [&path](const QueueEntry& entry) { return entry.path == path; });
}

void PrintQueue::Append(std::string_view status, const std::string& path) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    rows_.push_back(QueueEntry::New(status, path));
    pending.changes.push_back({path, {}, std::string(status), rows_.back().copies});
  }
  Announce(pending);
}

void PrintQueue::AppendUnlisted(const std::vector<std::string>& found, std::string_view status) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    for (const std::string& path : found) {
      if (Listed(path)) continue;
      const std::optional<FileIdentity> identity = IdentityOf(path);
      if (!identity || printedKept_.StillAsPrinted(path, *identity)) continue;
      rows_.push_back(QueueEntry::New(status, path));
      pending.changes.push_back({path, {}, std::string(status), rows_.back().copies});
    }
  }
  Announce(pending);
}

bool PrintQueue::CancelledMark() const {
  std::lock_guard lock(mutex_);
  return cancelledMark_;
}

int PrintQueue::FirstWithStatus(std::string_view status) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].status == status) return static_cast<int>(i);
  }
  return -1;
}

void PrintQueue::SetStatus(QueueEntry& entry, std::string_view status, Pending& pending) {
  if (entry.status == status) return;
  pending.changes.push_back({entry.path, entry.status, std::string(status), entry.copies});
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
  if (pending.previewChanged && onPreviewChanged) onPreviewChanged(pending.zoomReset);
}

// --- Starting and ending jobs ---------------------------------------------------------

void PrintQueue::StartNextEntry(const std::function<bool(const std::string&)>& settled) {
  // The print thread must have let go of the last job too, not just cleared busy (a
  // cancel clears it while the thread is still closing the job on the plotter).
  if (links_.link.busy || links_.link.jobReady) return;
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < rows_.size(); ++i) {
      const QueueEntry& entry = rows_[i];
      if (entry.status == kStatusPrinting) {
        links_.link.busy = true;
        break;
      }
      if (entry.status == kStatusHeld) continue;
      if (settled && !settled(entry.path)) continue;
      StartEntry(static_cast<int>(i), pending);
      break;
    }
  }
  Announce(pending);
}

void PrintQueue::SetStartOfSlot(int slot, float startCm) {
  JobGeometry& geometry = links_.document.slots[static_cast<size_t>(slot)].geometry;
  geometry.startCm = startCm;
  geometry.startUnits = StartUnitsFromCm(startCm);
}

void PrintQueue::StartEntry(int row, Pending& pending) {
  COrvixD4ServerDoc& document = links_.document;
  QueueEntry& entry = rows_[static_cast<size_t>(row)];
  links_.link.busy = true;
  SetStatus(entry, kStatusPrinting, pending);
  for (DrawingSlot& slot : document.slots) slot.path = entry.path;
  links_.status.Set(StatusSlot::kRasterPosition, entry.path);
  const float startCm = StartCmOfRemark(entry.remark);
  for (int slot = 0; slot < kDrawingSlotCount; ++slot) SetStartOfSlot(slot, startCm);

  const std::optional<FileIdentity> readFrom = IdentityOf(entry.path);
  if (!document.PrepareDrawing(kJobDrawing) || !document.PrepareRaster()) {
    pending.messages.emplace_back(kBadPositionMessage);
    if (!document.lastError.empty()) pending.messages.push_back(document.lastError);
    SetStatus(entry, kStatusHeld, pending);
    entry.remark.clear();
    links_.link.busy = false;
    return;
  }
  if (IdentityOf(entry.path) != readFrom) {
    // Written to while it was read, so the drawing may be part of the file only. It waits
    // until the scans see it settle again.
    document.ReleaseRaster();
    SetStatus(entry, kStatusWaiting, pending);
    links_.link.busy = false;
    return;
  }
  jobFileIdentity_ = readFrom;
  if (onJobStarting) onJobStarting(entry);
  links_.link.HandOverJob();

  document.previewCut = true;
  if (document.PrepareDrawing(kPreviewDrawing)) {
    document.jobPrinting = true;
    document.displayMode = kPrintPreview;
    pending.previewChanged = true;
    entry.size = SizeText(document.slots[kJobDrawing].geometry, document.config);
  }
}

void PrintQueue::FinishPrintingEntry(bool jobComplete) {
  Pending pending;
  std::string path;
  {
    std::lock_guard lock(mutex_);
    const int row = FirstWithStatus(kStatusPrinting);
    if (row < 0) return;
    path = rows_[static_cast<size_t>(row)].path;
  }
  if (onJobEnded) onJobEnded(path, jobComplete);
  {
    // A cancel may have held the row meanwhile; then there is nothing left to retire.
    std::lock_guard lock(mutex_);
    const int row = FirstWithStatus(kStatusPrinting);
    if (row >= 0) RetireEntry(row, jobComplete, pending);
  }
  Announce(pending);
}

void PrintQueue::RetireEntry(int row, bool jobComplete, Pending& pending) {
  QueueEntry& entry = rows_[static_cast<size_t>(row)];
  const int copies = CopiesOf(entry.copies);
  if (!jobComplete) {
    // Stopped by the controller, or closed without its end-of-job answer: the copy did
    // not print, so the entry waits for the operator with its file and copies.
    links_.document.slots[kJobDrawing].path.clear();
    cancelledMark_ = false;
    SetStatus(entry, kStatusHeld, pending);
    links_.status.Set(StatusSlot::kRunState, "结束");
    return;
  }
  if (copies >= 2) {
    entry.copies = std::to_string(copies - 1);
    SetStatus(entry, kStatusWaiting, pending);
    return;
  }
  links_.document.slots[kJobDrawing].path.clear();
  if (cancelledMark_) {
    SetStatus(entry, kStatusHeld, pending);
    entry.remark.clear();
    cancelledMark_ = false;
  } else if (links_.document.config.DELETEFILE == 1) {
    // The file goes before the row, both under the lock, so a scan never finds the file
    // without its row and lists it again.
    const bool keptPrinted = DeleteIfAsPrinted(entry.path, pending);
    pending.changes.push_back({entry.path, entry.status, {}, entry.copies});
    rows_.erase(rows_.begin() + row);
    if (keptPrinted) {
      links_.status.Set(StatusSlot::kRunState, kPrintedNotDeletedStatus);
      return;
    }
  } else {
    SetStatus(entry, kStatusHeld, pending);
    entry.remark.clear();
  }
  links_.status.Set(StatusSlot::kRunState, "结束");
}

bool PrintQueue::DeleteIfAsPrinted(const std::string& path, Pending& pending) {
  const std::optional<FileIdentity> now = IdentityOf(path);
  // Written to or replaced since the job read it: what it holds now has not printed. It
  // stays, and without its row the next scan lists it as a new file.
  if (!now || now != jobFileIdentity_) return false;
  if (deletePrintedFile(path)) return false;
  printedKept_.Remember(path, *now);
  pending.notices.push_back(kPrintedNotDeletedNotice + path);
  return true;
}

void PrintQueue::HoldPrintingEntry() { FinishPrintingEntry(false); }

void PrintQueue::AbortCurrentJob() {
  std::lock_guard lock(mutex_);
  if (FirstWithStatus(kStatusPrinting) < 0) return;
  JobGeometry& geometry = links_.document.slots[kJobDrawing].geometry;
  geometry.bandCursor = geometry.bandCount;
  cancelledMark_ = true;
  links_.jobFinished = true;
}

// --- Commands -------------------------------------------------------------------------

void PrintQueue::Print(int selected) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    if (!Valid(selected)) {
      pending.messages.emplace_back(kSelectToPrintMessage);
    } else if (rows_[static_cast<size_t>(selected)].status == kStatusHeld) {
      SetStatus(rows_[static_cast<size_t>(selected)], kStatusWaiting, pending);
    }
  }
  Announce(pending);
}

void PrintQueue::Cancel(int selected) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    if (selected < 0) return;
    int target = selected;
    if (!Valid(target)) target = FirstWithStatus(kStatusPrinting);
    if (target < 0) return;
    JobGeometry& geometry = links_.document.slots[kJobDrawing].geometry;
    geometry.bandCursor = geometry.bandCount;
    cancelledMark_ = true;
    links_.jobFinished = true;
    QueueEntry& entry = rows_[static_cast<size_t>(target)];
    SetStatus(entry, kStatusHeld, pending);
    entry.remark.clear();
    links_.link.busy = false;
  }
  Announce(pending);
}

void PrintQueue::Delete(const std::vector<int>& selectedRows) {
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    std::vector<int> doomed;
    for (int row : selectedRows) {
      if (!Valid(row)) continue;
      if (rows_[static_cast<size_t>(row)].status == kStatusPrinting) {
        pending.messages.emplace_back(kStillPrintingMessage);
      } else {
        doomed.push_back(row);
      }
    }
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
      const QueueEntry entry = rows_[static_cast<size_t>(*it)];
      RemoveFile(entry.path);  // a failure is ignored: the row goes all the same
      rows_.erase(rows_.begin() + *it);
      pending.changes.push_back({entry.path, entry.status, {}, entry.copies});
    }
  }
  Announce(pending);
}

int PrintQueue::MoveTo(int selected, int offset, bool toTop) {
  Pending pending;
  int placed = selected;
  {
    std::lock_guard lock(mutex_);
    if (!Valid(selected)) return selected;
    if (rows_[static_cast<size_t>(selected)].status == kStatusPrinting) {
      pending.messages.emplace_back(kDoNotMoveMessage);
    } else {
      const int target = toTop ? 0 : selected + offset;
      // Moves past either end are never offered; they change nothing.
      if (target >= 0 && target < static_cast<int>(rows_.size())) {
        const QueueEntry entry = rows_[static_cast<size_t>(selected)];
        rows_.erase(rows_.begin() + selected);
        rows_.insert(rows_.begin() + target, entry);
        placed = target;
      }
    }
  }
  Announce(pending);
  return placed;
}

int PrintQueue::MoveUp(int selected) { return MoveTo(selected, -1, false); }
int PrintQueue::MoveDown(int selected) { return MoveTo(selected, +1, false); }
int PrintQueue::Priority(int selected) { return MoveTo(selected, 0, true); }

void PrintQueue::StepCopies(int selected, int step) {
  std::lock_guard lock(mutex_);
  if (!Valid(selected)) return;
  QueueEntry& entry = rows_[static_cast<size_t>(selected)];
  if (entry.status == kStatusPrinting) return;
  const int copies = CopiesOf(entry.copies, kCopiesCharsRead);
  const bool allowed = step > 0 ? copies < kMostCopies : copies > kFewestCopies;
  if (allowed) entry.copies = std::to_string(copies + step);
}

void PrintQueue::AddCopy(int selected) { StepCopies(selected, +1); }
void PrintQueue::RemoveCopy(int selected) { StepCopies(selected, -1); }

void PrintQueue::PrintFromPosition(int selected, PositionDialog& dialog) {
  positionValue_ = 0;
  std::string statusBefore;
  {
    std::lock_guard lock(mutex_);
    if (Valid(selected)) statusBefore = rows_[static_cast<size_t>(selected)].status;
  }
  if (statusBefore.empty()) {
    links_.prompt.ShowMessage(kSelectForPositionMessage);
    return;
  }
  if (statusBefore == kStatusPrinting || statusBefore == kStatusWaiting) {
    links_.prompt.ShowMessage(kStopBeforePositionMessage);
    return;
  }
  const auto setPressed = [this, selected](float cm) {
    positionValue_ = cm;
    if (cm <= kLeastPositionCm) return;
    {
      std::lock_guard lock(mutex_);
      if (!Valid(selected)) return;
      QueueEntry& entry = rows_[static_cast<size_t>(selected)];
      if (entry.status == kStatusHeld) entry.remark = RemarkForStart(cm);
    }
    ShowPrintPreview(selected);
  };
  float cm = 0;
  const bool accepted = dialog.Run(cm, setPressed);
  if (!accepted) return;
  positionValue_ = cm;
  if (statusBefore != kStatusHeld || cm <= kLeastPositionCm) return;
  Pending pending;
  {
    std::lock_guard lock(mutex_);
    if (!Valid(selected)) return;
    QueueEntry& entry = rows_[static_cast<size_t>(selected)];
    entry.remark = RemarkForStart(cm);
    SetStatus(entry, kStatusWaiting, pending);
  }
  Announce(pending);
}

// --- Preview commands -----------------------------------------------------------------

void PrintQueue::PreviewOf(int selected, int pathSlot, bool cut, int mode) {
  COrvixD4ServerDoc& document = links_.document;
  QueueEntry entry;
  {
    std::lock_guard lock(mutex_);
    if (!Valid(selected)) return;
    entry = rows_[static_cast<size_t>(selected)];
  }
  document.slots[static_cast<size_t>(pathSlot)].path = entry.path;
  document.previewCut = cut;
  document.displayMode = mode;
  int sizeSlot = kJobDrawing;  // the segmented and output views show the job drawing
  bool zoomReset = false;
  if (mode == kDrawingView) {
    zoomReset = true;
    document.PrepareDrawing(kMeasureDrawing);
    sizeSlot = kMeasureDrawing;
  } else if (mode == kPrintPreview) {
    SetStartOfSlot(kPreviewDrawing, StartCmOfRemark(entry.remark));
    zoomReset = true;
    document.PrepareDrawing(kPreviewDrawing);
    document.jobPrinting = entry.status == kStatusPrinting;
    sizeSlot = kPreviewDrawing;
  }
  // Written whatever the preparation gave.
  const std::string size =
      SizeText(document.slots[static_cast<size_t>(sizeSlot)].geometry, document.config);
  {
    std::lock_guard lock(mutex_);
    if (Valid(selected) && rows_[static_cast<size_t>(selected)].path == entry.path) {
      rows_[static_cast<size_t>(selected)].size = size;
    }
  }
  if (onPreviewChanged) onPreviewChanged(zoomReset);
}

void PrintQueue::ShowDrawing(int selected) {
  PreviewOf(selected, kMeasureDrawing, false, kDrawingView);
}
void PrintQueue::ShowPrintPreview(int selected) {
  PreviewOf(selected, kPreviewDrawing, false, kPrintPreview);
}
void PrintQueue::ShowSegmented(int selected) {
  PreviewOf(selected, kMeasureDrawing, true, kSegmentedView);
}
void PrintQueue::ShowOutput(int selected) {
  PreviewOf(selected, kMeasureDrawing, false, kOutputView);
}

}  // namespace jetdesk
