#pragma once
// What the web API sees of the print service: the queue as it stands, the work folder
// uploads go to, the job journal, the running job and the events that follow them. The
// service implements it; the API knows nothing else of it, so the service can change
// behind it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journal/JobJournal.h"
#include "queue/CommandOutcome.h"
#include "queue/RowEvents.h"
#include "web/EventHub.h"
#include "web/PreviewPicture.h"
#include "web/RoomEvents.h"

namespace jetdesk {

// The commands of the queue's context menu the web page offers, for one entry.
enum class EntryCommand : uint8_t {
  kPrint,       // a held entry waits to print again
  kHold,        // the entry is held; when it prints, its own job is cancelled
  kAddCopy,     // one copy more (at most 10)
  kRemoveCopy,  // one copy fewer (at least 1)
  kDelete,      // the entry and its file are removed (not while it prints)
};

// The plotter and the job, as values.
struct RoomStatus {
  bool online = false;       // the plotter answers
  std::string jobState;      // the print thread's phase: "idle", "starting", "printing",
                             // "ending"
  int32_t rasterX = 0;       // the controller's raster position last reported, its units
  int32_t rasterY = 0;       // ... (as the status bar's "X=..., Y=..." shows it)
  bool rasterKnown = false;  // the controller has reported a position
};

// What a command came to, given on the service's thread.
using CommandDone = std::function<void(const CommandOutcome& outcome)>;

// What reprinting a job of the journal came to.
enum class ReprintAnswer : uint8_t {
  kQueued,      // the file is in the work folder (the next scan lists a copy)
  kUnknownJob,  // the journal has no such job
  kFileGone,    // neither the file nor an archived copy holds what the job printed
  kFailed,      // the bytes were found but could not be copied
};

class PrintRoom {
 public:
  virtual ~PrintRoom() = default;
  // The queue's entries in print order with their ids, as the event stream has told them.
  // Called on the web server's thread: a copy, taken without holding anything the queue or
  // the print thread waits for.
  virtual std::vector<QueueRow> QueueListing() const = 0;
  // The work folder uploads are put in (UTF-8), as the settings now name it; empty when
  // none is set.
  virtual std::string WorkFolder() const = 0;
  // Jobs of the journal matching `filter`, newest first (none without a journal), read on
  // the room's thread and given to `done` there. False, and `done` is never called, when
  // too many tasks wait.
  virtual bool History(const HistoryFilter& filter,
                       std::function<void(std::vector<JobRow> jobs)> done) = 0;
  // Totals per local day of the jobs started in [fromMs, toMs), earliest first; as History.
  virtual bool DailyTotals(int64_t fromMs, int64_t toMs,
                           std::function<void(std::vector<DayTotals> days)> done) = 0;
  // Has `command` run on entry `id` by the service's own thread, later, and tells `done`
  // there what it came to: the web server's thread never waits for it. No message box is
  // shown for it.
  virtual void Command(EntryCommand command, EntryId id, CommandDone done) = 0;
  // The same for "从指定位置打印": held entry `id` waits to print from `cm` centimetres.
  virtual void StartAt(EntryId id, float cm, CommandDone done) = 0;

  // The job the plotter prints now; none when it prints nothing.
  virtual std::optional<RunningJob> Job() = 0;
  // The plotter and the job, as values.
  virtual RoomStatus Status() const = 0;
  // A new follower of the events: its stream starts with the hello event (the queue's
  // entries and the running job), then every event after them.
  virtual std::shared_ptr<EventStream> FollowEvents() = 0;

  // Draws `ask` on a thread of the room's own and gives the PNG (empty when it cannot be
  // drawn) to `done` there. False, and `done` is never called, when too many pictures wait.
  virtual bool DrawPreview(const PreviewAsk& ask, std::function<void(std::string png)> done) = 0;
  // Runs `task` (slow file work: an upload made whole) on the room's own thread. False, and
  // it never runs, when too many tasks wait.
  virtual bool RunAside(std::function<void()> task) = 0;
  // Puts the file of journal job `jobId` back into the work folder, as the history's
  // reprint does, on the room's own thread; tells `done` there. False as for DrawPreview.
  virtual bool Reprint(int64_t jobId, std::function<void(ReprintAnswer)> done) = 0;
};

}  // namespace jetdesk
