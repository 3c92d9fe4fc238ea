#pragma once
// What the web API sees of the print service: the queue as it stands, the work folder
// uploads go to, and the job journal. The service implements it; the API knows nothing
// else of it, so the service can change behind it.

#include <cstdint>
#include <string>
#include <vector>

#include "journal/JobJournal.h"
#include "queue/RowEvents.h"

namespace jetdesk {

// The commands of the queue's context menu the web page offers, for one entry.
enum class EntryCommand : uint8_t {
  kPrint,       // a held entry waits to print again
  kHold,        // the entry is held; when it prints, its job is cancelled
  kAddCopy,     // one copy more (at most 10)
  kRemoveCopy,  // one copy fewer (at least 1)
  kDelete,      // the entry and its file are removed (not while it prints)
};

class PrintRoom {
 public:
  virtual ~PrintRoom() = default;
  // The queue's entries in print order with their ids. Called on the web server's thread:
  // a copy, taken without holding anything the print thread waits for.
  virtual std::vector<QueueRow> QueueListing() const = 0;
  // The work folder uploads are put in (UTF-8); empty when none is set.
  virtual std::string WorkFolder() const = 0;
  // Jobs of the journal matching `filter`, newest first; none without a journal.
  virtual std::vector<JobRow> History(const HistoryFilter& filter) const = 0;
  // Totals per local day of the jobs started in [fromMs, toMs), earliest first.
  virtual std::vector<DayTotals> DailyTotals(int64_t fromMs, int64_t toMs) const = 0;
  // Has `command` run on entry `id` by the service's own thread, later: the web server's
  // thread never waits for it. An entry gone by then is left alone.
  virtual void Command(EntryCommand command, EntryId id) = 0;
};

}  // namespace jetdesk
