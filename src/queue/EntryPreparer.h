#pragma once
// Prepares the job of the entry the queue starts, on a thread of its own: reading and
// cutting a 20 m marker takes about a second, too long for the thread that runs the
// window. The queue starts one preparation at a time and takes its result back on its own
// thread, where it hands the job over; in the inline mode (tests, one-shot tools) the
// preparation runs at once on the calling thread instead.
//
// What preparing has to tell the user is kept and shown by the queue when it takes the
// result, on its own thread, so the preparation never waits for a person.

#include <optional>
#include <string>
#include <vector>

#include "document/JobPreparation.h"
#include "platform/FileIdentity.h"
#include "platform/Mutex.h"
#include "platform/SerialWorker.h"
#include "queue/QueueEntry.h"
#include "queue/RowEvents.h"

namespace jetdesk {

// What the queue asks to have prepared: the entry as it stood when it was chosen, and
// everything preparing reads, copied, so that nothing the queue's thread changes
// meanwhile is read.
struct EntryPreparationRequest {
  EntryId id = EntryId::kNone;  // the entry chosen
  QueueEntry entry;             // as it stood then (path, start position)
  PrintConfig config;           // the settings the job prints with
  PreparationLimits limits;     // stroke limit and options
};

// A finished preparation.
struct EntryPreparation {
  EntryId id = EntryId::kNone;           // the entry it is for
  QueueEntry entry;                      // as it stood when it was chosen
  std::optional<FileIdentity> readFrom;  // the file's version before it was read; none
                                         // when it was not there
  bool unchanged = false;                // the file was the same version after reading
  JobPreparation job;                    // the job, or why there is none
  DrawingPreparation preview;            // the print preview of the job (only with a job)
  std::vector<std::string> messages;     // what preparing had to say, in order (UTF-8)
};

enum class PreparationMode : uint8_t {
  kInline,      // Start prepares at once on the calling thread
  kBackground,  // Start returns at once; the worker prepares
};

class EntryPreparer {
 public:
  // `clock` and `glyphs` must outlive the preparer; they are used from its thread.
  EntryPreparer(Clock& clock, GlyphSource& glyphs);

  // Owner's thread, while nothing is under way (Idle).
  void SetMode(PreparationMode mode) { mode_ = mode; }
  PreparationMode Mode() const { return mode_; }

  // Starts preparing `request`; inline, the result is ready when it returns.
  void Start(EntryPreparationRequest request);
  // Nothing is being prepared and no result waits to be taken.
  bool Idle() const;
  // The finished preparation, once; none while it runs or when none was started.
  std::optional<EntryPreparation> TakeFinished();

 private:
  // Prepares `request` on the calling thread.
  EntryPreparation Prepare(const EntryPreparationRequest& request);

  Clock& clock_;
  GlyphSource& glyphs_;
  PreparationMode mode_ = PreparationMode::kInline;              // where Start prepares
  mutable Mutex mutex_;                                          // guards busy_ and finished_
  bool busy_ GUARDED_BY(mutex_) = false;                         // started, not yet taken
  std::optional<EntryPreparation> finished_ GUARDED_BY(mutex_);  // ready to be taken
  // Prepares in the background. Declared last, so it stops first: a preparation under
  // way is finished before the rest goes.
  SerialWorker worker_;
};

}  // namespace jetdesk
