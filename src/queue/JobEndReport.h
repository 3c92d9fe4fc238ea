#pragma once
// How a print job ended, told three ways: the journal's result and reason, the start
// position that prints the rest of it, and one line for people (the service's log, the window's
// notification).

#include <cstdint>
#include <optional>
#include <string>

#include "journal/JobRecord.h"
#include "link/PrintThread.h"

namespace jetdesk {

// One job's end as the print service reports it.
struct EndedJob {
  std::string path;                          // the plot file printed
  JobResult result = JobResult::kCompleted;  // how it ended
  std::string reason;                        // why it ended so, in words
  int32_t bandsAccepted = 0;                 // bands the plotter accepted
  int32_t bandsTotal = 0;                    // bands of the job, label margin included
  std::optional<float> resumeCm;             // start position that prints the rest, centimetres as
                                             // a remark shows them; none when there is nothing to
                                             // resume (completed, or nothing accepted and no start
                                             // position)
  std::string text;  // one line for people, e.g. "c.plt：已取消，从5.00厘米处可继续"
};

// The journal's result of a job that ended as `end` says.
JobResult ResultOfEnd(const JobEnd& end);
// The reason recorded with that result.
std::string ReasonOfEnd(const JobEnd& end);

// Where the job in hand stands, for what its end must tell.
struct PrintingJob {
  std::string path;              // the plot file
  float startCm = 0;             // start position it printed from, centimetres
  std::optional<float> startAt;  // the entry's start position when it started, centimetres
  int32_t bandsTotal = 0;        // bands of the job, label margin included
  int32_t bandHeightUnits = 0;   // height of one band, plot units
  int32_t bandsResumable = 0;    // bands from the start that begin inside the drawing: a
                                 // restart can begin no further (the label margin below the
                                 // drawing is not a place to start from)
};

// The start position of an entry whose job ended with `bandsAccepted` bands accepted
// without completing: the position of the first band not accepted (as a remark shows
// it), or, when none was, the one it started with.
std::optional<float> ResumeStart(const PrintingJob& job, int32_t bandsAccepted);

// Everything the end of `job` reports.
EndedJob ReportJobEnd(const PrintingJob& job, const JobEnd& end);

}  // namespace jetdesk
