#pragma once
// What the journal keeps of one print job: what was printed, how far it got and how it
// ended. One record per run of a plot file; each copy of a queue entry is a run of its own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/PrintConfig.h"
#include "raster/DotCount.h"

namespace jetdesk {

// How a job ended. Stored as the text of JobResultName.
enum class JobResult : uint8_t {
  kCompleted,        // every band accepted and the end of the job acknowledged
  kCancelled,        // the operator cancelled it
  kControllerEnded,  // the controller ended it early
  kLinkLost,         // the plotter stopped answering or vanished
  kAbandoned,        // the program ended while it ran (found at the next start)
};

// "completed", "cancelled", "controller-ended", "link-lost" or "abandoned".
std::string_view JobResultName(JobResult result);
// The result named `name`; nothing for any other text.
std::optional<JobResult> JobResultNamed(std::string_view name);

// What is known when a job starts.
struct JobStart {
  std::string filePath;         // the plot file printed
  std::string contentHash;      // SHA-256 of the file's bytes, 64 lowercase hex digits
  uint64_t fileBytes = 0;       // the file's size, bytes
  int64_t fileModifiedNs = 0;   // the file's last modification, ns since the epoch
  int32_t copies = 1;           // copies the queue entry asked for when this run began
  float startCm = 0;            // start position along the paper, centimetres
  int64_t startedMs = 0;        // when the job started, ms since the epoch
  int32_t bandsTotal = 0;       // bands the job prints, bands
  int32_t bandHeightUnits = 0;  // height of one band, plot units (0 when not known)
  double paperM = 0;            // paper the whole job takes from its start position, metres
};

// How far a job has got; every count runs from the job's start.
struct JobProgress {
  int32_t bandsAccepted = 0;  // bands the plotter accepted, from the first band on
  int32_t framesSent = 0;     // frames sent, resends included
  int32_t resends = 0;        // frames sent again after the plotter discarded them
  DotCounts dots{};           // dots fired per cartridge
};

// One job as the journal holds it.
struct JobRow {
  int64_t id = 0;                   // the journal's number for the job, from 1
  JobStart job;                     // what was printed
  JobProgress progress;             // how far it got
  std::optional<int64_t> endedMs;   // when it ended, ms since the epoch; none while running
  std::optional<JobResult> result;  // how it ended; none while running
  std::string reason;               // why it ended so, in words; may be empty
};

}  // namespace jetdesk
