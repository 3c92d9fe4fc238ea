#pragma once
// The print queue: the list of plot files the program knows about, in print order, and
// the decision which of them prints next. It hands one entry at a time to the print
// thread and takes it back when the job has ended. The selection is an input of every
// command, so any view (or none) can drive them.
//
// All operations run on the user-interface thread except FinishPrintingEntry and
// HoldPrintingEntry, which the print thread calls; the rows are guarded by a lock. No
// message is shown and no file is prepared while the lock is held, so a message box
// never keeps the print thread from ending its job.
//
// Commands name their entry by id: an id the print thread retired meanwhile is simply
// not found, where a row index would now point at the next entry.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "link/JobTaker.h"
#include "platform/FileIdentity.h"
#include "platform/UserPrompt.h"
#include "queue/EntryPreparer.h"
#include "queue/PrintedFiles.h"
#include "queue/QueueEntry.h"
#include "queue/RowEvents.h"
#include "queue/StatusTexts.h"

namespace jetdesk {

inline constexpr const char* kSelectToPrintMessage = "请先选择需要打印的文件！";
inline constexpr const char* kSelectForPositionMessage = "请先选择需要指定位置打印的文件！";
inline constexpr const char* kStopBeforePositionMessage =
    "您选中的文件正在打印中，请停止打印并重新选择文件!";
inline constexpr const char* kDoNotMoveMessage = "打印中，请勿移动！";
inline constexpr const char* kStillPrintingMessage = "正在打印中，请稍侯!";
inline constexpr const char* kBadPositionMessage = "输入位置值有误，请重新输入!";
// Said (followed by the file's path) when a file printed completely but could not be
// deleted; it is not printed again until it changes.
inline constexpr const char* kPrintedNotDeletedNotice = "文件已打印但无法删除，不再重复打印：";
// The run-state text of the status bar after such a job.
inline constexpr const char* kPrintedNotDeletedStatus = "已打印，未能删除";

// What the queue shares with the print thread and the rest of the program.
struct QueueLinks {
  COrvixD4ServerDoc& document;  // the configuration, preparation and the preview
  JobTaker& jobs;               // takes the jobs; cancels them
  StatusTexts& status;          // the job's file and the end of a job
  UserPrompt& prompt;           // the queue's messages
};

// A change of an entry's status. `from` is none for a new entry, `to` for one removed.
struct EntryChange {
  std::string path;                 // the entry's file
  std::optional<EntryStatus> from;  // status before
  std::optional<EntryStatus> to;    // status after
  int copies = 0;                   // copies left after the change
};

// Where a job that did not complete leaves its entry: printing it again continues there.
struct ResumeAt {
  std::optional<float> startCm;  // centimetres (as the remark shows them); none: the start
};

// The dialog of "从指定位置打印", run modally.
class PositionDialog {
 public:
  virtual ~PositionDialog() = default;
  // Shows the dialog. "设置" calls `setPressed` with the position typed (centimetres) and
  // leaves it open. True when it closed with "打印", `cm` then holding the position typed;
  // false for "取消".
  virtual bool Run(float& cm, const std::function<void(float)>& setPressed) = 0;
};

class PrintQueue {
 public:
  explicit PrintQueue(QueueLinks links);

  // The rows in print order.
  std::vector<QueueEntry> Rows() const;
  // The rows in print order with their ids.
  std::vector<QueueRow> Listing() const;
  // The same, and in `sequence` the sequence of the last row event they include: a
  // follower of the events takes the later ones.
  std::vector<QueueRow> Listing(uint64_t& sequence) const;
  // The id of the entry at `row`: EntryId::kNone for a negative row (no selection),
  // EntryId::kUnlisted past the end.
  EntryId IdAt(int row) const;
  // Appends a new entry for `path` with `status`.
  void Append(EntryStatus status, const std::string& path);
  // Appends a new entry with `status` for each of `found` (files a scan found) that no row
  // lists and that still exists: a file retired meanwhile must not come back as new, nor
  // one that printed and could not be deleted, as long as it has not changed.
  void AppendUnlisted(const std::vector<std::string>& found, EntryStatus status);

  // Starts the first waiting entry when nothing prints and the print thread is free. A
  // row whose file `settled` says is still being written is passed over for now. The
  // entry prints from then on; its job is handed to the print thread once it is prepared:
  // at once in the inline mode, else at the first StartNextEntry or TakePreparedJob after
  // the preparer has finished.
  void StartNextEntry(const std::function<bool(const std::string&)>& settled = {});
  // Where jobs are prepared (inline by default); set before the first start.
  void SetPreparationMode(PreparationMode mode) { preparer_.SetMode(mode); }
  // A job is being prepared, or is prepared and not yet handed over.
  bool Preparing() const;
  // Hands over the job whose preparation has finished, if one has; the owner's thread
  // calls it soon after Preparing() turns true (the service's timers do).
  void TakePreparedJob();
  // Print thread: the job has ended through the end-of-job exchange. Retires or
  // re-queues the printing entry; its file is deleted only when `jobComplete` and it
  // still is exactly what the job read (otherwise it stays and the next scan lists it as
  // new). A job that did not complete leaves its entry starting at `resumeAt` when given
  // (where printing it again continues), also when a cancel has held the entry already.
  void FinishPrintingEntry(bool jobComplete,
                           const std::optional<ResumeAt>& resumeAt = std::nullopt);
  // Print thread: the job ended without completing (plotter lost, leader not drawn): the
  // printing entry is held with its file, copies and remark.
  void HoldPrintingEntry();
  // Asks the print thread to end the running job (the program is closing).
  void AbortCurrentJob();
  // The running job was ended by AbortCurrentJob.
  bool ClosingMark() const;

  // An entry for `path` held to start at `startCm` (a job the last run left unfinished):
  // the row listing it is held and given the start, or a new row is appended.
  void AppendHeld(const std::string& path, std::optional<float> startCm);
  // The entry of `path`, unless it prints, is marked as printed completely at `printedMs`
  // (ms since the epoch) before; with `hold` a waiting entry is held. False when no such
  // entry is listed.
  bool MarkPrintedBefore(const std::string& path, int64_t printedMs, bool hold);

  // The commands, for the selected entry (EntryId::kNone: nothing selected).
  void Print(EntryId selected);
  // An id no longer listed cancels whatever prints.
  void Cancel(EntryId selected);
  void Delete(const std::vector<EntryId>& selected);
  // Move up, move down, priority: the entry's new row (the new selection mark); -1 when
  // it is not listed.
  int MoveUp(EntryId selected);
  int MoveDown(EntryId selected);
  int Priority(EntryId selected);
  void AddCopy(EntryId selected);
  void RemoveCopy(EntryId selected);
  void PrintFromPosition(EntryId selected, PositionDialog& dialog);
  // The preview commands: prepare the slot they show and write the size column.
  void ShowDrawing(EntryId selected);
  void ShowPrintPreview(EntryId selected);
  void ShowSegmented(EntryId selected);
  void ShowOutput(EntryId selected);

  // The same commands for a selection mark given as a row (-1: none), resolved to its id
  // at once.
  void Print(int selected) { Print(IdAt(selected)); }
  void Cancel(int selected) { Cancel(IdAt(selected)); }
  void Delete(const std::vector<int>& selectedRows);
  int MoveUp(int selected) { return RowOrKept(MoveUp(IdAt(selected)), selected); }
  int MoveDown(int selected) { return RowOrKept(MoveDown(IdAt(selected)), selected); }
  int Priority(int selected) { return RowOrKept(Priority(IdAt(selected)), selected); }
  void AddCopy(int selected) { AddCopy(IdAt(selected)); }
  void RemoveCopy(int selected) { RemoveCopy(IdAt(selected)); }
  void PrintFromPosition(int selected, PositionDialog& dialog) {
    PrintFromPosition(IdAt(selected), dialog);
  }
  void ShowDrawing(int selected) { ShowDrawing(IdAt(selected)); }
  void ShowPrintPreview(int selected) { ShowPrintPreview(IdAt(selected)); }
  void ShowSegmented(int selected) { ShowSegmented(IdAt(selected)); }
  void ShowOutput(int selected) { ShowOutput(IdAt(selected)); }

  bool CancelledMark() const;
  // The start position last accepted in the position dialog, centimetres.
  float PositionValue() const { return positionValue_; }

  // Every change of an entry's status, on the thread that made it, outside the lock.
  std::function<void(const EntryChange&)> onChange;
  // Every row inserted, removed, moved or changed, on the thread that made it (said in
  // the event), outside the lock; the events of one thread arrive in the order made, and
  // their sequence orders them among both threads. May be empty.
  std::function<void(const RowEvent& event)> onRowEvent;
  // The next entry is about to be chosen and prepared, and the print thread holds no job:
  // the last moment to change what the job will read. May be empty.
  std::function<void()> onBeforeStart;
  // The job of `entry` is prepared from its file as `readFrom`, with `geometry`, and about to be
  // handed to the print thread; runs with the rows locked, so it must not show a message.
  std::function<void(const QueueEntry& entry, const FileIdentity& readFrom,
                     const JobGeometry& geometry)>
      onJobStarting;
  // Print thread: the job of `path` has ended (`complete`: every band printed), before
  // the queue retires or holds it.
  std::function<void(const std::string& path, bool complete)> onJobEnded;
  // The preview must be repainted; `zoomReset` when it goes back to 100 %.
  std::function<void(bool zoomReset)> onPreviewChanged;
  // Something the operator should know that needs no answer (a printed file that could
  // not be deleted), on the thread that found it, outside the lock. May be empty.
  std::function<void(const std::string& text)> onNotice;
  // Deletes a printed plot file; true when it is gone. The file system's deletion unless
  // a test puts one in that fails.
  std::function<bool(const std::string& path)> deletePrintedFile;

 private:
  struct Pending;  // changes to announce once the lock is released
  class Edit;      // holds the lock and records the row events of one change

  // The row of `id`; -1 when it is not listed. The lock must be held.
  int RowOf(EntryId id) const;
  QueueEntry& At(int row) { return rows_[static_cast<size_t>(row)].entry; }
  // Whether a row holds exactly `path` (case-sensitive); the lock must be held.
  bool Listed(const std::string& path) const;
  int FirstWithStatus(EntryStatus status) const;
  void AppendRow(EntryStatus status, const std::string& path, Pending& pending);
  void SetStatus(QueueEntry& entry, EntryStatus status, Pending& pending);
  void Announce(Pending& pending);
  // Marks the first entry that may start as printing; kNone when none may.
  EntryId ChooseEntryToStart(const std::function<bool(const std::string&)>& settled,
                             Pending& pending);
  // Starts preparing the job of `id`, with the lock released.
  void StartEntry(EntryId id);
  // Hands `prepared` to the print thread when its entry still prints, or holds the entry
  // when it could not be prepared.
  void HandOver(EntryPreparation& prepared, Pending& pending);
  void RetireEntry(int row, bool jobComplete, Pending& pending);
  // Deletes the file of the entry that printed when it is still what the job read. True
  // when that file stays in place although it printed.
  bool DeleteIfAsPrinted(const std::string& path, Pending& pending);
  int MoveTo(EntryId selected, int offset, bool toTop);
  static int RowOrKept(int row, int kept) { return row < 0 ? kept : row; }
  // Copies plus one (`step` 1, up to 10) or minus one (`step` -1, down to 1).
  void StepCopies(EntryId selected, int step);
  // Writes the size column of `id` when it still lists `path`.
  void SetSize(EntryId id, const std::string& path, const MeasuredSize& size, Pending& pending);
  void PreviewOf(EntryId selected, int mode);

  QueueLinks links_;
  mutable std::mutex mutex_;           // guards rows_, cancelledMark_, closingMark_, jobEntry_,
                                       // jobFileIdentity_, printedKept_, lastId_ and lastSequence_
  std::vector<QueueRow> rows_;         // the queue, in print order
  uint64_t lastId_ = 0;                // the id given to the newest entry
  uint64_t lastSequence_ = 0;          // the sequence of the newest row event
  bool cancelledMark_ = false;         // the running job was cancelled
  bool closingMark_ = false;           // the running job was ended because the program closes
  EntryId jobEntry_ = EntryId::kNone;  // the entry of the job handed over last
  // The printing entry's file as its job read it.
  std::optional<FileIdentity> jobFileIdentity_;
  PrintedFiles printedKept_;  // printed files that could not be deleted
  float positionValue_ = 0;   // last position accepted, centimetres
  // Prepares the job of the entry started last. Declared last, so that a preparation
  // under way ends before the rest of the queue goes.
  EntryPreparer preparer_;
};

}  // namespace jetdesk
