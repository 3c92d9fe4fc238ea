#pragma once
// The print queue: the list of plot files the program knows about, in print order, and
// the decision which of them prints next. It hands one entry at a time to the print
// thread and takes it back when the job has ended. The selection is an input of every
// command, so any view (or none) can drive them.
//
// Every operation that changes the rows runs on one thread, the service's (the window's
// user-interface thread, or serve's loop): the print thread's word that a job ended
// reaches the queue there as a message. Other threads only read the rows, under a lock.
// No message is shown, no file is prepared and none is archived while the lock is held.
//
// Commands name their entry by id and return what they came to (CommandOutcome); the
// caller shows the reason, so a command from the web page never opens a box on the PC.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "link/JobTaker.h"
#include "link/PrintThread.h"
#include "platform/FileIdentity.h"
#include "platform/Mutex.h"
#include "platform/UserPrompt.h"
#include "queue/CommandOutcome.h"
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
  // The entry `id`, when listed.
  std::optional<QueueEntry> Entry(EntryId id) const;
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
  // A preparation in the background has finished: the owner calls TakePreparedJob on its
  // own thread soon. Called on the preparer's thread; set before the first start.
  std::function<void()> onPrepared;
  // Each job comes with its print preview, which the document shows while it prints (a
  // window does; a service without one leaves it out). Off by default.
  void ShowJobPreviews(bool shown) { jobPreviews_ = shown; }
  // A job is being prepared, or is prepared and not yet handed over.
  bool Preparing() const;
  // Hands over the job whose preparation has finished, if one has; the owner's thread
  // calls it once the preparer says it has finished (onPrepared).
  void TakePreparedJob();
  // The job of `end.entry` has ended as the print thread tells it. Retires or re-queues
  // the entry: a complete job takes a copy off, or retires the entry and its file (only
  // when the file still is exactly what the job read; otherwise it stays and the next
  // scan lists it as new); a job that did not complete leaves its entry held, starting at
  // `resumeAt` when given (where printing it again continues), also when a cancel has held
  // the entry already. A cancelled job's entry is held.
  void EndJob(const JobEnd& end, const std::optional<ResumeAt>& resumeAt = std::nullopt);
  // Asks the print thread to end the running job (the program is closing).
  void AbortCurrentJob();

  // An entry for `path` held to start at `startCm` (a job the last run left unfinished):
  // the row listing it is held and given the start, or a new row is appended.
  void AppendHeld(const std::string& path, std::optional<float> startCm);
  // The entry of `path`, unless it prints, is marked as printed completely at `printedMs`
  // (ms since the epoch) before; with `hold` a waiting entry is held. False when no such
  // entry is listed.
  bool MarkPrintedBefore(const std::string& path, int64_t printedMs, bool hold);

  // The commands, for the selected entry (EntryId::kNone: nothing selected). A refusal
  // carries the message the window shows.
  CommandOutcome Print(EntryId selected);
  // The toolbar's "取消打印": the selected entry is held, and the running job, whichever
  // entry it prints, is cancelled. An id no longer listed holds the printing entry. It
  // also leaves a mark that holds (rather than retires) the next entry whose job
  // completes its last copy.
  CommandOutcome Cancel(EntryId selected);
  // Holds `id`; when it prints, its own job is cancelled (and no other).
  CommandOutcome Hold(EntryId id);
  CommandOutcome Delete(const std::vector<EntryId>& selected);
  // Move up, move down, priority: `row` of the outcome is the entry's new row (the new
  // selection mark); -1 when it is not listed.
  CommandOutcome MoveUp(EntryId selected);
  CommandOutcome MoveDown(EntryId selected);
  CommandOutcome Priority(EntryId selected);
  CommandOutcome AddCopy(EntryId selected);
  CommandOutcome RemoveCopy(EntryId selected);
  CommandOutcome PrintFromPosition(EntryId selected, PositionDialog& dialog);
  // The preview commands: prepare the slot they show and write the size column.
  void ShowDrawing(EntryId selected);
  void ShowPrintPreview(EntryId selected);
  void ShowSegmented(EntryId selected);
  void ShowOutput(EntryId selected);

  // The same commands for a selection mark given as a row (-1: none), resolved to its id
  // at once; a move's `row` is the mark kept when the entry is not listed.
  CommandOutcome Print(int selected) { return Print(IdAt(selected)); }
  CommandOutcome Cancel(int selected) { return Cancel(IdAt(selected)); }
  CommandOutcome Delete(const std::vector<int>& selectedRows);
  CommandOutcome MoveUp(int selected) { return RowOrKept(MoveUp(IdAt(selected)), selected); }
  CommandOutcome MoveDown(int selected) { return RowOrKept(MoveDown(IdAt(selected)), selected); }
  CommandOutcome Priority(int selected) { return RowOrKept(Priority(IdAt(selected)), selected); }
  CommandOutcome AddCopy(int selected) { return AddCopy(IdAt(selected)); }
  CommandOutcome RemoveCopy(int selected) { return RemoveCopy(IdAt(selected)); }
  CommandOutcome PrintFromPosition(int selected, PositionDialog& dialog) {
    return PrintFromPosition(IdAt(selected), dialog);
  }
  void ShowDrawing(int selected) { ShowDrawing(IdAt(selected)); }
  void ShowPrintPreview(int selected) { ShowPrintPreview(IdAt(selected)); }
  void ShowSegmented(int selected) { ShowSegmented(IdAt(selected)); }
  void ShowOutput(int selected) { ShowOutput(IdAt(selected)); }

  // The toolbar's cancel was used and no entry has finished since (see Cancel).
  bool CancelledMark() const { return cancelledMark_; }
  // Shows the reason of a refused command in a message box, as the window does; nothing
  // for any other outcome.
  void ShowRefusal(const CommandOutcome& outcome);
  // The start position last accepted in the position dialog, centimetres.
  float PositionValue() const { return positionValue_; }

  // Every change of an entry's status, on the thread that made it, outside the lock.
  std::function<void(const EntryChange&)> onChange;
  // Every row inserted, removed, moved or changed, in the order made, outside the lock.
  // May be empty.
  std::function<void(const RowEvent& event)> onRowEvent;
  // The next entry is about to be chosen and prepared, and the print thread holds no job:
  // the last moment to change what the job will read. May be empty.
  std::function<void()> onBeforeStart;
  // The job of entry `id` is prepared from its file as `readFrom`, with `geometry`, and
  // about to be handed to the print thread; runs with the rows locked, so it must not show
  // a message nor call the queue.
  std::function<void(EntryId id, const QueueEntry& entry, const FileIdentity& readFrom,
                     const JobGeometry& geometry)>
      onJobStarting;
  // The job of `path` has ended (`complete`: every band printed), before the queue retires
  // or holds it.
  std::function<void(const std::string& path, bool complete)> onJobEnded;
  // The preview must be repainted; `zoomReset` when it goes back to 100 %.
  std::function<void(bool zoomReset)> onPreviewChanged;
  // Something the operator should know that needs no answer (a printed file that could
  // not be deleted), on the thread that found it, outside the lock. May be empty.
  std::function<void(const std::string& text)> onNotice;
  // Deletes a printed plot file (or moves it into the archive); true when it is gone. Runs
  // without the lock. The file system's deletion unless the service archives or a test
  // puts one in that fails.
  std::function<bool(const std::string& path)> deletePrintedFile;

 private:
  struct Pending;  // changes to announce once the lock is released
  class Edit;      // holds the lock and records the row events of one change

  // The row of `id`; -1 when it is not listed.
  int RowOf(EntryId id) const REQUIRES(mutex_);
  QueueEntry& At(int row) REQUIRES(mutex_) { return rows_[static_cast<size_t>(row)].entry; }
  // Whether a row holds exactly `path` (case-sensitive).
  bool Listed(const std::string& path) const REQUIRES(mutex_);
  int FirstWithStatus(EntryStatus status) const REQUIRES(mutex_);
  void AppendRow(EntryStatus status, const std::string& path, Pending& pending) REQUIRES(mutex_);
  void SetStatus(QueueEntry& entry, EntryStatus status, Pending& pending);
  void Announce(Pending& pending) EXCLUDES(mutex_);
  // Marks the first entry that may start as printing; kNone when none may.
  EntryId ChooseEntryToStart(const std::function<bool(const std::string&)>& settled,
                             Pending& pending) EXCLUDES(mutex_);
  // Starts preparing the job of `id`, with the lock released.
  void StartEntry(EntryId id);
  // Hands `prepared` to the print thread when its entry still prints, or holds the entry
  // when it could not be prepared.
  void HandOver(EntryPreparation& prepared, Pending& pending) EXCLUDES(mutex_);
  // Retires or holds the entry at `row` after its job ended as `end` says; the file to
  // retire (the job completed its last copy) goes into `retired`.
  void RetireEntry(int row, const JobEnd& end, const std::optional<ResumeAt>& resumeAt,
                   Pending& pending, std::string& retired) REQUIRES(mutex_);
  // Retires the file of the entry that printed when it is still what the job read; says
  // when it stays in place although it printed. Without the lock.
  void RetireIfAsPrinted(const std::string& path, Pending& pending) EXCLUDES(mutex_);
  CommandOutcome MoveTo(EntryId selected, int offset, bool toTop);
  static CommandOutcome RowOrKept(CommandOutcome outcome, int kept) {
    if (outcome.row < 0) outcome.row = kept;
    return outcome;
  }
  // Copies plus one (`step` 1, up to 10) or minus one (`step` -1, down to 1).
  CommandOutcome StepCopies(EntryId selected, int step);
  // Writes the size column of `id` when it still lists `path`.
  void SetSize(EntryId id, const std::string& path, const MeasuredSize& size, Pending& pending);
  void PreviewOf(EntryId selected, int mode);

  QueueLinks links_;
  mutable Mutex mutex_;  // guards the rows; held only by the service's thread while it
                         // writes, and by readers on any thread
  std::vector<QueueRow> rows_ GUARDED_BY(mutex_);  // the queue, in print order
  uint64_t lastId_ GUARDED_BY(mutex_) = 0;         // the id given to the newest entry
  // Service's thread only.
  std::optional<FileIdentity> jobFileIdentity_;  // the printing entry's file as its job read it
  PrintedFiles printedKept_;                     // printed files that could not be deleted
  float positionValue_ = 0;                      // last position accepted, centimetres
  bool jobPreviews_ = false;                     // jobs come with their print preview
  bool cancelledMark_ = false;                   // set by Cancel, taken by the next entry
                                                 // whose job ends
  // Prepares the job of the entry started last. Declared last, so that a preparation
  // under way ends before the rest of the queue goes.
  EntryPreparer preparer_;
};

}  // namespace jetdesk
