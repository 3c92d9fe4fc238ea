#pragma once
// What the print service tells whoever follows it: the window's queue model and progress
// bar, the web page's feed, the service's log. Any number of observers subscribe
// (QueueService::AddObserver); each overrides what it needs.
//
// The queue's rows change on the service's thread alone, so the row events and the job's
// start and end arrive there, in the order they happened; only the job's progress comes
// from the print thread as it prints.

#include <cstdint>

#include "config/PrintConfig.h"
#include "link/PrintThread.h"
#include "queue/JobEndReport.h"
#include "queue/RowEvents.h"
#include "raster/JobGeometry.h"

namespace jetdesk {

class QueueObserver {
 public:
  virtual ~QueueObserver() = default;
  // Service's thread: a row was inserted, removed, moved or changed.
  virtual void RowChanged(const RowEvent& /*event*/) {}
  // Service's thread: the job of `entry` (listed as `id`), with `geometry`, is about to be
  // handed to the print thread. The rows are locked: it must not call the queue.
  virtual void JobStarting(EntryId /*id*/, const QueueEntry& /*entry*/,
                           const JobGeometry& /*geometry*/) {}
  // Service's thread: the job of entry `id` has ended as `job` says, and its entry is
  // retired or held.
  virtual void JobFinished(EntryId /*id*/, const EndedJob& /*job*/) {}
  // Service's thread: the settings in force changed; the next job prints with them.
  virtual void SettingsChanged(const PrintConfig& /*settings*/) {}
  // Print thread: the progress bar's percent of the job's frames (0 once it has ended).
  virtual void ProgressChanged(int32_t /*percent*/) {}
  // Print thread: the plotter accepted a frame (the leader's too); `transfer` counts the
  // job's accepted bands and sent frames so far.
  virtual void FrameAccepted(const JobTransfer& /*transfer*/) {}
};

}  // namespace jetdesk
