#pragma once
// What takes prepared jobs and prints them one at a time: the print thread. The queue
// hands jobs over and cancels them through this alone.

#include <cstdint>
#include <memory>

#include "raster/EntryId.h"
#include "raster/PreparedJob.h"

namespace jetdesk {

// Where the job in hand is.
enum class JobPhase : uint8_t {
  kIdle,      // no job: Submit takes one
  kStarting,  // submitted: the controller is being set up for it
  kPrinting,  // its frames go out as the controller asks for them
  kEnding,    // closing it on the controller and telling the queue
};

// What ended a job, recorded by the print thread where it happened.
enum class JobEndCause : uint8_t {
  kRanOut,           // every band was sent
  kCancelled,        // the operator cancelled it (Cancel)
  kControllerEnded,  // the controller asked to end the job early
  kLinkLost,         // the plotter stopped answering or vanished
  kRetriesDeclined,  // the operator chose to stop resending a frame that kept failing
  kQuit,             // the program is closing (quit, or Cancel while closing)
  kNoRaster,         // the leader could not be rendered: no raster buffers
};

class JobTaker {
 public:
  virtual ~JobTaker() = default;
  // Hands `job` over. False, and the job is dropped, while another is in hand.
  virtual bool Submit(std::unique_ptr<PreparedJob> job) = 0;
  // Ends the job of `entry` as soon as possible, reporting `cause`; when the job in hand
  // prints another entry, or none is in hand, nothing happens.
  virtual void Cancel(EntryId entry, JobEndCause cause) = 0;
  // Where the job in hand is.
  virtual JobPhase Phase() const = 0;
};

}  // namespace jetdesk
