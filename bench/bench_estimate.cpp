// How close the time estimate comes to the time a job really takes: a few generated
// markers printed one after another through the real print thread on the virtual plotter,
// with every pause of the link slept for real (USBTIMEOUT after each packet, as
// configured). Each job's actual time is set against (a) the estimate from the transfer's
// pacing and (b) the estimate from the pace the journal measured on the other jobs.
//
//   bench_estimate [--virtual-time]
//
// --virtual-time runs the same jobs on a virtual clock (seconds instead of minutes): the
// pauses the print thread asks for, without the time the program itself spends.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PrintedJob.h"
#include "document/COrvixD4ServerDoc.h"
#include "document/JobCostEstimate.h"
#include "journal/JobJournal.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"

namespace jetdesk {
namespace {

// The markers printed: one roll width, as a shop's recent jobs have, different lengths;
// each a job of tens of seconds.
constexpr MarkerOptions kMarkers[] = {
    {1.6, 0.5, 11},
    {1.6, 0.7, 12},
    {1.6, 0.9, 13},
    {1.6, 1.1, 14},
};
constexpr double kMsPerSecond = 1000.0;
constexpr double kPercent = 100.0;

struct JobFigures {
  std::string name;      // the marker, "W x L m"
  JobCost cost;          // the paced estimate
  double actualS = 0;    // the job's time through the print thread, seconds
  double pacedS = 0;     // (a) the transfer's pacing, seconds
  double measuredS = 0;  // (b) the pace measured on the other jobs, seconds
};

// Prints `prepared` with the services of `doc` on `clock`; the job's time in seconds (of
// `clock` with `virtualTime`, else of real time), or a negative number when it did not
// complete.
double PrintJob(std::unique_ptr<PreparedJob> prepared, const COrvixD4ServerDoc& doc, Clock& clock,
                bool virtualTime) {
  const bench::PrintedJob job = bench::PrintPreparedJob(std::move(prepared), doc, clock, false);
  if (!job.completed) return -1;
  return virtualTime ? static_cast<double>(job.clockMs) / kMsPerSecond : job.wallS;
}

// Records `jobs` except `left` in a fresh journal, as completed jobs of their actual
// times, and returns the estimate for `left` from the pace it measures.
double MeasuredEstimate(const std::vector<JobFigures>& jobs, size_t left,
                        const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / ("journal-" + std::to_string(left) + ".sqlite");
  JobJournal journal = JobJournal::Open(path, EpochMsNow());
  int64_t startedMs = EpochMsNow();
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (i == left) continue;
    const JobCost& cost = jobs[i].cost;
    JobStart job;
    job.filePath = jobs[i].name;
    job.contentHash = std::string(64, '0');
    job.startedMs = startedMs;
    job.bandsTotal = cost.bands;
    job.paperM = cost.paperM;
    const int64_t id = journal.BeginJob(job);
    JobProgress final;
    final.bandsAccepted = cost.bands;
    final.framesSent = cost.frames;
    final.dots = cost.dots;
    const auto endedMs = startedMs + std::llround(jobs[i].actualS * kMsPerSecond);
    journal.FinishJob(id, JobResult::kCompleted, "", endedMs, final);
    startedMs = endedMs + 1;
  }
  const std::optional<JobPace> pace = journal.MeasuredPace(kPaceJobs);
  return pace ? SecondsAtPace(*pace, jobs[left].cost.bands) : -1;
}

double ErrorPercent(double estimate, double actual) {
  return kPercent * (estimate - actual) / actual;
}

int Run(bool virtualTime) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       ("jetdesk-bench-estimate-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  SystemClock systemClock;
  VirtualClock virtualClock;
  Clock& clock = virtualTime ? static_cast<Clock&>(virtualClock) : systemClock;
  bench::QuietPrompt prompt;
  auto glyphs = CreateSystemGlyphSource();
  std::vector<JobFigures> jobs;
  for (const MarkerOptions& marker : kMarkers) {
    char name[64];
    std::snprintf(name, sizeof name, "%.1f x %.1f m", marker.widthM, marker.lengthM);
    const std::filesystem::path file = folder / ("marker-" + std::to_string(jobs.size()) + ".plt");
    std::string bytes;
    if (!WriteMarker(marker, bytes)) return 1;
    std::ofstream(file, std::ios::binary) << bytes;

    COrvixD4ServerDoc doc(DocumentServices{clock, *glyphs, prompt},
                          std::filesystem::path(JETDESK_SAMPLE_CONFIG));
    JobFigures figures{name, {}, 0, 0, 0};
    std::string error;
    if (!EstimateJobCost({file.string(), 0, doc.config, std::nullopt}, *glyphs, figures.cost,
                         error)) {
      std::fprintf(stderr, "%s: %s\n", name, error.c_str());
      return 1;
    }
    JobPreparation prepared = doc.PrepareJob(file.string(), std::nullopt);
    if (!prepared.job) return 1;
    figures.actualS = PrintJob(std::move(prepared.job), doc, clock, virtualTime);
    if (figures.actualS < 0) {
      std::fprintf(stderr, "%s: the job did not complete\n", name);
      return 1;
    }
    figures.pacedS = figures.cost.pacedSeconds;
    jobs.push_back(figures);
  }
  std::printf("%-14s %6s %6s %9s %9s %8s %9s %8s %9s %8s\n", "marker", "bands", "frames",
              "pauses_s", "actual_s", "paced_s", "paced_%", "meas_s", "meas_%", "ms/frame");
  for (size_t i = 0; i < jobs.size(); ++i) {
    JobFigures& job = jobs[i];
    job.measuredS = MeasuredEstimate(jobs, i, folder);
    const JobCost& c = job.cost;
    // What each frame took beyond its packet pauses and the job's own exchanges.
    const double perFrameMs =
        (job.actualS * kMsPerSecond - kJobExchangeMs - static_cast<double>(c.packetPauseMs)) /
        c.frames;
    std::printf("%-14s %6d %6d %9.2f %9.2f %8.2f %+8.2f%% %8.2f %+8.2f%% %8.1f\n", job.name.c_str(),
                c.bands, c.frames, static_cast<double>(c.packetPauseMs) / kMsPerSecond, job.actualS,
                job.pacedS, ErrorPercent(job.pacedS, job.actualS), job.measuredS,
                ErrorPercent(job.measuredS, job.actualS), perFrameMs);
  }
  std::filesystem::remove_all(folder);
  return 0;
}

}  // namespace
}  // namespace jetdesk

int main(int argc, char** argv) {
  const bool virtualTime = argc > 1 && std::strcmp(argv[1], "--virtual-time") == 0;
  return jetdesk::Run(virtualTime);
}
