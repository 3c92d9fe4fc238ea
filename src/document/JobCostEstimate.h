#pragma once
// What a plot file will take before it prints: the paper the job feeds, its bands, the
// dots each cartridge fires (its ink) and how long it will run.
//
// The job is prepared and every frame built in a document and raster engine of the
// estimate's own, exactly as the print thread builds them (the leader frame first, then
// the drawing's bands), so an estimate may run on a worker thread while another job
// prints. Dots are counted from the rows of every pass that is sent, the leader's
// cleaning bars and label included: they take ink like the drawing.
//
// The time comes from the journal's measured pace of recent completed jobs (ms per band)
// when there is one. Without one it comes from the transfer's pacing: each frame is
// compressed as it would be and sent, on virtual time, through the packet writer the
// print thread uses, which gives the pause after every USB packet (USBTIMEOUT); to that
// come the controller exchanges of each frame (frame request, page start, checksum
// report, accept, each with its polls and pauses) and those that start and end a job.
// The plotter's own mechanics are not modelled: a plotter slower than its link makes
// the paced time a lower bound, which the measured pace then corrects.

#include <cstdint>
#include <optional>
#include <string>

#include "config/PrintConfig.h"
#include "journal/JobJournal.h"
#include "platform/GlyphSource.h"
#include "raster/DotCount.h"
#include "raster/JobGeometry.h"

namespace jetdesk {

// Completed jobs whose pace an estimate is taken from.
inline constexpr int32_t kPaceJobs = 10;
// Controller exchanges of one frame, ms: what the print thread's own pauses and waits add
// up to for one frame on a controller that answers at once (the poll steps of the job loop
// that bring the frame request and the accept, the request's acknowledgement and release,
// the page start, the checksum report with its wait, the accept with its pauses), as the
// print thread takes them on a virtual clock with the virtual plotter.
inline constexpr double kFrameExchangeMs = 1170;
// Controller exchanges that start and close a job, ms, taken the same way: the locked
// start, the parameter commands, the job start and the end-of-job exchange.
inline constexpr double kJobExchangeMs = 862;

// What printing one plot file takes.
struct JobCost {
  double paperM = 0;          // paper the job feeds, the leader's passes included, metres
  int32_t bands = 0;          // bands of the drawing, margin included (as the journal counts)
  int32_t frames = 0;         // frames sent, the leader's included
  int32_t cartridges = 0;     // cartridges the job prints with
  DotCounts dots{};           // dots fired per cartridge, the leader's included
  int64_t packetPauseMs = 0;  // pauses after the USB data packets of every frame, ms
  double pacedSeconds = 0;    // the time the transfer's pacing alone gives, seconds
  double seconds = 0;         // the estimate: the measured pace's time, else pacedSeconds
  bool measured = false;      // seconds come from the journal's measured pace
};

// What to estimate.
struct CostRequest {
  std::string file;             // plot file (UTF-8 path)
  float startCm = 0;            // start position along the paper, centimetres
  PrintConfig config;           // the configuration the job prints with
  std::optional<JobPace> pace;  // recent jobs' pace from the journal; none: paced
};

// Paper a job of `geometry` feeds: one band's height per pass, the leader frame's passes
// and the drawing's bands, metres.
double FedPaperMetres(const JobGeometry& geometry);

// The time the transfer's pacing gives `frames` frames whose packets pause
// `packetPauseMs` in all, seconds.
double PacedSeconds(int32_t frames, int64_t packetPauseMs);

// The time `bands` bands take at the measured `pace`, seconds.
double SecondsAtPace(const JobPace& pace, int32_t bands);

// Estimates the job of `request`. `glyphs` draws the leader's label and the file's labels
// and must not be used by another thread meanwhile. Nothing is shown to the user. False,
// with `error` saying why (UTF-8, for the user), when the file cannot be prepared or a
// frame cannot be built; `cost` is then left as it was.
bool EstimateJobCost(const CostRequest& request, GlyphSource& glyphs, JobCost& cost,
                     std::string& error);

// The estimate in a few short lines for people, for a tool tip, e.g.
//   纸长 12.34 米（128 段）
//   墨点 1号 123,456 · 2号 98,765
//   预计 12 分 30 秒（按实测速度）
std::string DescribeJobCost(const JobCost& cost);

}  // namespace jetdesk
