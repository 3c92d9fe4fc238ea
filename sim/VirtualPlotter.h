#pragma once
// The virtual plotter: a software controller behind the UsbTransport seam. It answers the
// presence probe, checks length announcements and command packets, runs the job flow
// (frame requests, checksum reports, accept and discard, pause and resume, end of job),
// lays every accepted frame on its paper and plays faults on demand.
//
// Like a real controller it is told nothing about a job out of band. Its head comes from
// its own settings (see PlotterSettings.h); each job's layout from the wire: the start and
// end column, paper step and resolution of the parameter commands, the cartridge-pair mode
// of the job start (11), the compression flag of every page start (17), the announced
// lengths and the frames. So one plotter serves any number of jobs from any program.
//
// A job begins with the job start (11) and ends with the status exchange (23, closed), or
// unclosed when the next job is locked in (172) before it was closed or FinishOpenJob is
// called. The controller keeps asking for the next frame; the host ends the job when it
// has sent its last band.
//
// Frames are numbered in the order they are accepted, the leader being frame 0. The
// first request of a job is index 0 with flag 0x00 (start of page, answered with the
// leader); after frame n is accepted the controller asks for index n with flag 0xFF,
// the index counting the frames after the leader.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "link/UsbTransport.h"
#include "link/WireProtocol.h"
#include "platform/Clock.h"
#include "sim/FaultPlan.h"
#include "sim/PaperModel.h"
#include "sim/PlotterSettings.h"

namespace jetdesk {

// Bytes of a command packet and of a reply, as the transport's lengths count them.
inline constexpr int32_t kPlotterCommandBytes = static_cast<int32_t>(kCommandPacketBytes);
inline constexpr int32_t kPlotterReplyBytes = static_cast<int32_t>(kReplyPacketBytes);
// The answer to a poll with nothing pending (the poll code plus one).
inline constexpr uint8_t kReplyIdle = kCmdPoll + 1;
// How long after a pause is acknowledged the controller asks to resume, ms of Clock time.
inline constexpr uint64_t kResumeAfterMs = 1000;

struct VirtualPlotterOptions {
  PrintConfig settings;           // the plotter's own settings: its head (LoadPlotterSettings)
  FaultPlan faults;               // faults to play
  bool keepPaper = true;          // hold every printed row (PaperBits, the PNG); false keeps
                                  // only the row count and digest, for jobs too long to hold
  bool keepFinishedJobs = false;  // hold every ended job with its paper for TakeFinishedJobs
  // Called when a job ended or the plotter vanished, with the plotter's lock held: it must
  // not call the plotter, only tell whoever acts on it. May be empty.
  std::function<void()> onNews;
};

// One job as the controller saw it.
struct JobReport {
  int32_t number = 0;       // jobs begun so far, this one included
  int32_t frames = 0;       // frames laid on its paper, the leader included
  int32_t resends = 0;      // frames thrown away after their checksum report (command 27)
  bool closed = false;      // ended with the status exchange (command 23)
  int32_t columns = 0;      // step columns of a pass, learnt from commands 1 and 3
  int32_t cartridges = 0;   // cartridges, learnt from the paper step (command 7)
  int32_t resolution = -1;  // carriage steps per metre of command 9; -1: never sent
  std::string note;         // what was taken from the settings instead of the wire
};

// A job that has ended, with the paper it printed.
struct FinishedJob {
  JobReport report;
  std::shared_ptr<const Paper> paper;
};

// What the controller has seen and done, for tests and reports.
struct PlotterCounters {
  int32_t jobsStarted = 0;        // job starts (command 11) that began a job
  int32_t jobsClosed = 0;         // jobs closed by the status exchange (command 23)
  int32_t framesAccepted = 0;     // frames laid on the paper, leader included
  int32_t framesDiscarded = 0;    // checked frames thrown away (command 27)
  int32_t rasterPackets = 0;      // writes to the raster pipe
  int32_t checksumReports = 0;    // frame transfers summed for a checksum report
  int32_t corruptedFrames = 0;    // frame transfers corrupted on purpose in memory
  int32_t wireDamagedFrames = 0;  // frame transfers damaged on purpose on the wire
  int32_t notReadyReplies = 0;    // reply reads answered "not ready" on purpose
  int32_t unplugs = 0;            // times the plotter vanished
  int32_t pauses = 0;             // pause requests acknowledged
  int32_t resumes = 0;            // resume requests acknowledged
  int32_t endsRaised = 0;         // end-of-job requests acknowledged (command 22)
  int32_t preparationPolls = 0;   // polls between an acknowledged frame request (14) and
                                  // the first raster packet of the frame sent for it
  int32_t protocolErrors = 0;     // malformed packets, unannounced or misannounced transfers
  std::string lastProtocolError;  // what the last one was
  std::vector<uint8_t> commands;  // every command code received, in order
};

class VirtualPlotter final : public UsbTransport {
 public:
  // All time in the plotter (pauses, unplug, slow pipes) is `clock`'s.
  VirtualPlotter(Clock& clock, const VirtualPlotterOptions& options);

  int32_t ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) override;
  // TakeWrite, then the write's time on the Clock.
  int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                    int32_t timeoutMs) override;
  int32_t VenderScanOrPrint(int32_t ignored, int32_t announcedLength) override;
  int32_t VenderRead(uint8_t* value) override;

  // A bulk write as WriteData takes it, without waiting: returns its result and sets
  // `holdMs` to how long the write takes (a slow raster pipe), ms, for the caller to hold
  // the writer that long.
  int32_t TakeWrite(int32_t pipe, const uint8_t* buffer, int32_t length, uint32_t& holdMs);
  // Vanishes now for `ms` of Clock time (as if the cable were pulled); the controller
  // keeps its state.
  void Unplug(uint32_t ms);
  // Clock time until which the plotter is gone, ms; at or before now while it is there.
  uint64_t BackAtMs() const;
  // Ends the job under way, if any, as not closed (the host went away).
  void FinishOpenJob();
  // The jobs ended since the last call, in order (kept only with keepFinishedJobs).
  std::vector<FinishedJob> TakeFinishedJobs();

  PlotterCounters Counters() const;
  // The paper of the job under way, or of the last one once it ended: rows of bytesPerRow
  // bytes, pixel p in bit p % 8 of byte p / 8.
  std::vector<uint8_t> PaperBits() const;
  int64_t PaperRows() const;
  // Digest of the paper's rows, as RowDigest gives it for PaperBits().
  uint64_t PaperDigest() const;
  int32_t PaperWidth() const;
  // Writes the paper as PNG; false with `error` set when it cannot.
  bool WritePaperPng(const std::string& path, std::string& error) const;

 private:
  enum class Pending { kNone, kFrame, kEnd, kPause, kResume };
  using Reply = std::array<uint8_t, kReplyPacketBytes>;

  bool Vanished();
  bool TakeAnnouncement(int32_t length, const char* what);
  void ProtocolError(std::string what);
  bool Roll(double chance);
  void HandleCommand(const uint8_t* packet);
  bool HandleJobCommand(uint8_t code, const uint8_t* packet);
  bool HandleHandshake(uint8_t code);
  bool TakeParameter(uint8_t code, const uint8_t* packet);
  void StartJob(uint8_t cartridgeMode);
  void EndJob(bool closed);
  void ReportChecksum();
  void AcceptFrame();
  void DiscardFrame();
  void AfterAccepted(int32_t frame);
  void RequestFrame(uint8_t flag, uint16_t index);
  void AnswerPoll();
  // Makes the waiting reply: `code`, the status and the raster position; the caller
  // fills in the payload.
  Reply& Answer(uint8_t code);
  void ReceiveRaster(const uint8_t* buffer, int32_t length);

  Clock& clock_;
  mutable std::mutex mutex_;  // guards everything below: the print thread calls the
                              // transport while other threads read the paper
  VirtualPlotterOptions options_;
  WireParameters wire_;                // what the parameter commands and job start said
  PaperSetup layout_;                  // the layout of the job under way or last ended
  JobReport job_;                      // the job under way or last ended
  std::shared_ptr<Paper> paper_;       // its paper
  std::vector<FinishedJob> finished_;  // ended jobs not yet taken (keepFinishedJobs)
  std::mt19937 dice_;                  // the random faults
  int32_t announced_ = -1;             // length of the next transfer, bytes; -1: none announced
  std::optional<Reply> reply_;         // the reply waiting on the reply pipe
  Pending pending_ = Pending::kNone;   // what the next poll answers
  uint8_t requestFlag_ = 0;          // the frame request: kRequestStartOfPage or kRequestNextFrame
  uint16_t requestIndex_ = 0;        // the frame request: frame asked for, counted after the leader
  bool inJob_ = false;               // between job start (11) and the end-of-job exchange (23)
  int32_t frameOfJob_ = 0;           // frames accepted in this job, leader included
  bool compressed_ = false;          // the page start announced them (kCompressedPages)
  int32_t discardsOfJob_ = 0;        // frames of this job thrown away after their report
  std::vector<uint8_t> raster_;      // raster bytes since the last check or reset
  std::vector<uint16_t> checked_;    // the frame last summed, as it is in memory, words
  bool hasChecked_ = false;          // checked_ waits for accept or discard
  uint32_t dmaCode_ = 0;             // sum of checked_ as it came over the wire
  uint32_t dramCode_ = 0;            // sum of checked_ as it is in memory
  int32_t transfers_ = 0;            // frame transfers summed so far
  bool preparingFrame_ = false;      // a frame request was acknowledged, its frame not begun
  int32_t pollsWhilePreparing_ = 0;  // polls since that acknowledgement
  bool paused_ = false;              // the pause was acknowledged
  uint64_t resumeAtMs_ = 0;          // when to ask to resume, Clock ms
  bool unplugArmed_ = false;         // vanish once the accept answer has been read
  uint64_t backAtMs_ = 0;            // vanished until this Clock time, ms
  PlotterCounters counters_;
};

}  // namespace jetdesk
