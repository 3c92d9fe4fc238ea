#include "link/PrintThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/PageRelease.h"

namespace jetdesk {
namespace {

// Pauses of the job flow, ms.
constexpr uint32_t kIdlePauseMs = 100;       // between polls while no job is ready
constexpr uint32_t kAfterPollMs = 100;       // after the poll of each job-loop step
constexpr uint32_t kRetryPauseMs = 10;       // between tries of most exchanges
constexpr uint32_t kShortPauseMs = 2;        // after a job start, page start or pause
constexpr uint32_t kAcceptPauseMs = 20;      // before each try of the accept exchange
constexpr uint32_t kCorrectionPauseMs = 30;  // between tries of the correction command
constexpr uint32_t kReportPauseMs = 100;     // after the first checksum or discard command
constexpr uint32_t kReportRetryMs = 50;      // after each repeated one
// Time-outs of the job start command: the first try and the repeats, ms.
constexpr int32_t kJobStartTimeoutMs = 1000;
constexpr int32_t kJobStartRetryTimeoutMs = 2000;
// Time-out of the accept command, ms.
constexpr int32_t kAcceptTimeoutMs = 300;
// Tries of the status exchange (23/24).
constexpr int kStatusTries = 3;
// Consecutive checksum failures: from this many the next page goes uncompressed, and at
// that many the operator is asked.
constexpr uint32_t kFailuresBeforeUncompressed = 3;
constexpr uint32_t kFailuresBeforeAsking = 5;
// Zero bytes written to flush a failed frame out of the controller.
constexpr int32_t kDiscardBytes = 0xFC00;
constexpr int32_t kDiscardTimeoutMs = 1000;
// Status bit that the end-of-job exchange clears.
constexpr uint8_t kStatusJobBit = 0x10;
// Reply code of a read that received nothing.
constexpr uint8_t kNoReply = 0;
// Frame-request flag for a repeated or next frame (0x00 asks for the first).
constexpr uint8_t kNextFrameFlag = 0xFF;

constexpr const char* kRetryQuestion = "通信错误，请检查USB线路! 需要继续重试，请选择YES";

}  // namespace

PrintThread::PrintThread(FrameServices frames, ControllerLink& link, UsbTransport& usb,
                         Clock& clock, UserPrompt& prompt, PrintThreadEvents& events)
    : quit(link.SharedRun().quit),
      frameServices_(std::move(frames)),
      run_(link.SharedRun()),
      link_(link),
      usb_(usb),
      clock_(clock),
      prompt_(prompt),
      events_(events) {}

PrintThread::~PrintThread() {
  if (!Stop() && thread_.joinable()) thread_.join();
}

void PrintThread::Start() {
  if (thread_.joinable()) return;
  {
    MutexLock lock(endMutex_);
    ended_ = false;
  }
  thread_ = std::thread([this] {
    Run();
    MutexLock lock(endMutex_);
    ended_ = true;
    endedCv_.notify_all();
  });
}

bool PrintThread::Stop() {
  return StopWithin(kPrintThreadStopBoundMs);
}

void PrintThread::Quit() {
  quit = true;
  prompt_.Withdraw();
}

bool PrintThread::Submit(std::unique_ptr<PreparedJob> job) {
  if (!job) return false;
  MutexLock lock(jobMutex_);
  if (phase_ != JobPhase::kIdle) return false;
  entryInHand_ = job->entry;
  submitted_ = std::move(job);
  cancel_ = false;
  phase_ = JobPhase::kStarting;
  return true;
}

void PrintThread::Cancel(EntryId entry, JobEndCause cause) {
  MutexLock lock(jobMutex_);
  if (phase_ == JobPhase::kIdle || entry != entryInHand_) return;
  cancelCause_ = cause;
  cancel_ = true;
}

void PrintThread::SendCorrection(RunTimeCorrection correction) {
  MutexLock lock(jobMutex_);
  correctionSent_ = correction;
}

std::optional<RunTimeCorrection> PrintThread::CorrectionWaiting() const {
  MutexLock lock(jobMutex_);
  return correctionSent_;
}

void PrintThread::TakeSentCorrection(bool evenIfSame) {
  std::optional<RunTimeCorrection> sent;
  {
    MutexLock lock(jobMutex_);
    sent.swap(correctionSent_);
  }
  if (!sent) return;
  if (!evenIfSame && sent->value == correction_.value && sent->direction == correction_.direction) {
    return;
  }
  correction_ = *sent;
  link_.PendingParams.fetch_or(kParamCorrection);
}

bool PrintThread::StopWithin(uint32_t boundMs) {
  Quit();
  if (!thread_.joinable()) return true;
  {
    MutexLock lock(endMutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!ended_) {
      if (endedCv_.wait_until(lock, deadline) == std::cv_status::timeout && !ended_) return false;
    }
  }
  thread_.join();
  return true;
}

bool PrintThread::Until(uint8_t code, uint8_t awaited, uint32_t pauseMs) {
  return link_.ExchangeUntil(code, 0, 0, awaited, false, pauseMs) || LinkLost();
}

bool PrintThread::Release() {
  return link_.ReleaseExchange() || LinkLost();
}

bool PrintThread::LinkLost() {
  EndBecause(JobEndCause::kLinkLost);
  if (!linkLost_ && !quit) {
    linkLost_ = true;
    events_.PlotterLost();
    prompt_.ShowMessage(kLinkLostMessage);
  }
  return false;
}

void PrintThread::SendPendingKey() {
  if (!keyPending.exchange(false)) return;
  link_.ExchangeCommand(kCmdKey, keyCode.load(), 0, 0, 0, kExchangeTimeoutMs);
}

void PrintThread::Run() {
  link_.active = true;
  while (!quit) {
    if (!link_.WaitForDevice(0)) return;
    StatusExchange();
    SendPendingKey();
    while (Phase() == JobPhase::kIdle && !quit) {
      clock_.SleepMs(kIdlePauseMs);
      link_.ExchangeCommand(kCmdPoll, 0, 0, 0, 0, kExchangeTimeoutMs);
      if (!link_.WaitForDevice(0)) return;
      SendPendingKey();
      clock_.SleepMs(kIdlePauseMs);
    }
    if (quit) return;
    RunPrintJob();
  }
}

bool PrintThread::StatusExchange() {
  // Sent before its answer is tested: the 24 of the last job's end must not stand for it.
  for (int i = 0; i < kStatusTries; ++i) {
    link_.ExchangeCommand(kCmdStatus, 0, 0, 0, 0, kExchangeTimeoutMs);
    if (link_.lastReply == kCmdStatus + 1) return true;
  }
  return false;
}

void PrintThread::StatusPoll() {
  link_.ExchangeCommand(kCmdPoll, 0, 0, 0, 0, kExchangeTimeoutMs);
}

bool PrintThread::RunPrintJob() {
  {
    MutexLock lock(jobMutex_);
    if (!submitted_) return false;
    jobEntry_ = submitted_->entry;
    job_ = std::make_unique<JobFrames>(std::move(submitted_), frameServices_);
  }
  link_.PendingParams = kParamsAtHandOver;
  correction_ = {Config().EdLRCrcValue, Config().CrcAddorSub};
  // A correction sent after the job's settings were copied goes out with its first frame;
  // one the settings already hold goes out with the parameters.
  TakeSentCorrection(false);
  endCause_.reset();
  jobDone_ = false;
  // Before the parameters go out: the raster layout completes the geometry they carry.
  const bool rasterReady = job_->PrepareRaster();
  linkLost_ = false;
  bandsAccepted_ = 0;
  framesAtJobStart_ = framesSent;
  resendsAtJobStart_ = resends;
  events_.KeypadLocked(true);
  if (!Until(kCmdLockedStart, kCmdLockedStart + 1, kRetryPauseMs)) {
    FinishJob(false);
    return false;
  }
  link_.PendingParams |= kParamsBeforeSending;
  if (!link_.SendParameters(Config(), Geometry(), run_.leaderPending)) {
    LinkLost();
    FinishJob(false);
    return false;
  }
  run_.bandCursor = 0;
  phase_ = JobPhase::kPrinting;
  // A cancel that came before the cursor was set still holds.
  CancelSeen();

  if (!link_.WaitForDevice(kLinkLostAfterMs)) {
    LinkLost();
    FinishJob(false);
    return false;
  }
  events_.JobStarted();
  // The controller is polled between the passes of every frame (the leader's too) while
  // the job runs; FinishJob takes the hook back.
  job_->SetStatusPoll([this] { StatusPoll(); });
  if (!rasterReady || !job_->RenderLeader()) {
    // Without raster buffers nothing can be printed; the job is closed and kept.
    EndBecause(JobEndCause::kNoRaster);
    FinishJob(false);
    return false;
  }
  seenRequest_ = false;
  firstRequest_ = true;
  passIndex_ = 0;
  run_.deviceStopped = false;
  bool started = false;
  while (!CancelSeen() && !quit && JobLoopStep(started)) {
  }
  CancelSeen();
  if (quit) EndBecause(JobEndCause::kQuit);
  const bool ranToEnd = !linkLost_ && !quit && endCause_ != JobEndCause::kRetriesDeclined;
  return FinishJob(ranToEnd);
}

bool PrintThread::JobLoopStep(bool& started) {
  if (!started) {
    if (!StartJobOnController()) return false;
    started = true;
  }
  link_.ExchangeCommand(kCmdPoll, 0, 0, 0, 0, kExchangeTimeoutMs);
  // Nothing came back: when the plotter has gone, wait for it, but not forever.
  if (link_.lastReply == kNoReply && !link_.ProbeDevice() &&
      !link_.WaitForDevice(kLinkLostAfterMs)) {
    return LinkLost();
  }
  clock_.SleepMs(kAfterPollMs);
  SendPendingKey();
  link_.frameDue = false;
  if (link_.lastReply == kReplyFrameRequest && !AnswerFrameRequest()) return false;
  if (link_.lastCommand == kCmdFrameAccepted && !AfterAccept()) return false;
  if (link_.lastReply == kReplyPauseRequest && !PauseHandshake()) return false;
  if (link_.lastReply == kReplyResumeRequest && !ResumeHandshake()) return false;
  if (link_.lastReply == kReplyControllerEnds) {
    link_.ExchangeCommand(kCmdAckEnd, 0, 0, 0, 0, kExchangeTimeoutMs);
    EndBecause(JobEndCause::kControllerEnded);
    jobDone_ = true;
    run_.deviceStopped = true;
  }
  if (link_.lastReply == kReplyEndConfirmed && !Release()) return false;
  return !jobDone_ && !linkLost_;
}

bool PrintThread::StartJobOnController() {
  const int32_t mode = job_->Plan().cartridgeMode;
  link_.ExchangeCommand(kCmdJobStart, 0, mode, 0, 0, kJobStartTimeoutMs);
  clock_.SleepMs(kShortPauseMs);
  if (link_.lastReply != kCmdJobStart + 1) {
    clock_.SleepMs(kRetryPauseMs);
    if (!link_.ExchangeUntil(kCmdJobStart, 0, mode, kCmdJobStart + 1, false, kRetryPauseMs,
                             kJobStartRetryTimeoutMs)) {
      return LinkLost();
    }
  }
  return Release();
}

bool PrintThread::AnswerFrameRequest() {
  if (!Until(kCmdAckRequest, kCmdAckRequest, 0) || !Release()) return false;
  const JobGeometry& g = Geometry();
  if (!seenRequest_) {
    seenRequest_ = true;
    passIndex_ = g.bandsPerFrame > 0 ? run_.bandCursor / g.bandsPerFrame : 0;
  }
  if (link_.requestFlag == 0 && link_.requestIndex == 0) {
    if (!PageStart()) return false;
    run_.bandCursor = 0;
    link_.frameDue = true;
  } else if (link_.requestFlag == kNextFrameFlag && link_.requestIndex == passIndex_) {
    if (!PageStart()) return false;
    link_.frameDue = true;
  } else if (firstRequest_) {
    link_.frameDue = true;
  }
  firstRequest_ = false;
  return !link_.frameDue || SendFrame();
}

bool PrintThread::PageStart() {
  // The page start tells the controller whether the frames that follow come compressed,
  // so suppression is settled before it goes out.
  sendState.compressionSuppressed = link_.checksumFailures >= kFailuresBeforeUncompressed;
  link_.compressFrames = Config().DATACOMPRESS && !sendState.compressionSuppressed;
  if (!Until(kCmdPageStart, kCmdPageStart + 1, kShortPauseMs)) return false;
  seenRequest_ = false;
  return Release();
}

bool PrintThread::NothingLeftToPrint() {
  CancelSeen();
  return JobFinished(Geometry(), run_);
}

bool PrintThread::CancelSeen() {
  if (!cancel_) return false;
  JobEndCause cause = JobEndCause::kCancelled;
  {
    MutexLock lock(jobMutex_);
    cause = cancelCause_;
  }
  EndBecause(cause);
  run_.SkipRemainingBands(Geometry());
  return true;
}

void PrintThread::EndBecause(JobEndCause cause) {
  if (!endCause_) endCause_ = cause;
}

void PrintThread::UpdateProgress() {
  const JobGeometry& g = Geometry();
  if (g.bandsPerFrame <= 0) return;
  const int32_t frames = (g.bandCount + g.bandsPerFrame - 1) / g.bandsPerFrame;
  const int32_t percent = frames > 0 ? (run_.bandCursor / g.bandsPerFrame + 1) * 100 / frames : 0;
  events_.ProgressChanged(percent);
}

FrameShape PrintThread::SentShape() {
  const JobGeometry& g = Geometry();
  // Whether this frame went compressed: CompressFrame suppresses compression for a frame
  // it does not shorten.
  const bool compressed = Config().DATACOMPRESS && !sendState.compressionSuppressed;
  return {g.firingWords,           compressed,  g.widthSteps, g.firingSlots,
          job_->Raster().rowCount, job_->Plan()};
}

bool PrintThread::SendFrame() {
  UpdateProgress();
  const JobGeometry& g = Geometry();
  if (NothingLeftToPrint()) {
    link_.PendingParams |= kParamJobComplete;
    return false;
  }
  frameFirstBand_ = run_.bandCursor;
  const bool built =
      run_.leaderPending ? job_->BuildLeaderFrame() : job_->BuildFrame(frameFirstBand_);
  if (!built) return false;
  const auto poll = [this] { StatusPoll(); };
  RasterEngine& raster = job_->Raster();
  if (!CompressFrame(raster.frame, raster.spare, g.firingWords, Config(), sendState, poll,
                     prompt_)) {
    return false;
  }
  run_.wordsSent = sendState.sentWords;
  sentFrame.Take(raster.spare, g.firingWords, SentShape());
  events_.FramePrepared();
  if (CancelSeen() || jobDone_) return true;
  TakeSentCorrection(true);
  if ((link_.PendingParams & kParamCorrection) != 0) {
    if (!link_.ExchangeUntil(kCmdCorrection, correction_.value, correction_.direction,
                             kCmdCorrection + 1, true, kCorrectionPauseMs)) {
      return LinkLost();
    }
    link_.PendingParams &= static_cast<uint16_t>(~kParamCorrection);
  }
  link_.frameDue = true;
  events_.FrameGoingOut();
  if (!SendFrameData(usb_, clock_, raster.frame, sendState.sentWords, Config(), quit)) {
    return LinkLost();
  }
  bytesSent += static_cast<uint64_t>(sendState.sentWords) * sizeof(uint16_t);
  ++framesSent;
  return VerifyFrame();
}

bool PrintThread::VerifyFrame() {
  link_.ExchangeCommand(kCmdChecksumReport, 0, 0, 0, 0, kExchangeTimeoutMs);
  clock_.SleepMs(kReportPauseMs);
  if (link_.lastReply != kReplyChecksum &&
      !link_.ExchangeUntil(kCmdChecksumReport, 0, 0, kReplyChecksum, false, kReportRetryMs)) {
    return LinkLost();
  }
  if (!Release()) return false;
  const JobGeometry& g = Geometry();
  if (link_.dramCode == sendState.frameChecksum) {
    link_.checksumFailures = 0;
    link_.lastCommand = kCmdFrameAccepted;
    if (run_.leaderPending) {
      run_.leaderPending = false;  // the leader does not move the cursor
    } else {
      run_.bandCursor += g.bandsPerFrame;
      bandsAccepted_ = std::max(bandsAccepted_, frameFirstBand_ + g.bandsPerFrame);
    }
    events_.FrameAccepted(Transfer(), job_->frameDots);
    clock_.SleepMs(kRetryPauseMs);
    if (run_.bandCursor >= g.bandCount) jobDone_ = true;
    return true;
  }
  if (++link_.checksumFailures == kFailuresBeforeAsking) {
    if (!AskToKeepRetrying()) {
      EndBecause(JobEndCause::kRetriesDeclined);
      run_.SkipRemainingBands(g);
      jobDone_ = true;
      return false;
    }
    link_.checksumFailures = 1;
  }
  return DiscardFrame();
}

bool PrintThread::AskToKeepRetrying() {
  const FrameSendState& s = sendState;
  std::string report = kRetryQuestion;
  char line[160];
  std::snprintf(line, sizeof line, "\n\nPC CODE:%08X, \nDMA CODE:%08X, \nDRAM CODE:%08X.\r\n",
                s.frameChecksum, link_.dmaCode, link_.dramCode);
  report += line;
  if (s.frameChecksum != link_.dmaCode) report += "\nUSB线路校验出错!\n";
  if (s.frameChecksum != link_.dramCode) report += "\n主控板内存校验出错!\n";
  std::snprintf(line, sizeof line,
                "\n原始数据大小:%08X, 压缩后大小:%08X, 当前USB数据包大小:%08X\n    ",
                static_cast<unsigned>(Geometry().firingWords), static_cast<unsigned>(s.sentWords),
                static_cast<unsigned>(Config().USBPACKAGESIZE));
  report += line;
  return prompt_.AskYesNo(report);
}

bool PrintThread::DiscardFrame() {
  ++resends;
  static const std::vector<uint8_t> kZeros(kDiscardBytes, 0);
  usb_.VenderScanOrPrint(0, kDiscardBytes);
  usb_.WriteData(kRasterPipe, kZeros.data(), kDiscardBytes, kDiscardTimeoutMs);
  clock_.SleepMs(kShortPauseMs);
  link_.ExchangeCommand(kCmdDiscardFrame, 0, 0, 0, 0, kExchangeTimeoutMs);
  clock_.SleepMs(kReportPauseMs);
  if (link_.lastReply != kCmdDiscardFrame + 1 &&
      !link_.ExchangeUntil(kCmdDiscardFrame, 0, 0, kCmdDiscardFrame + 1, false, kReportRetryMs)) {
    return LinkLost();
  }
  if (!Release()) return false;
  clock_.SleepMs(kRetryPauseMs);
  return true;
}

bool PrintThread::AfterAccept() {
  link_.frameDue = false;
  if (link_.lastReply == kReplyEndConfirmed) {
    jobDone_ = true;
    run_.SkipRemainingBands(Geometry());
    return true;
  }
  clock_.SleepMs(kAcceptPauseMs);
  if (!link_.ExchangeUntil(kCmdFrameAccepted, 0, 0, kCmdFrameAccepted + 1, false, kAcceptPauseMs,
                           kAcceptTimeoutMs)) {
    return LinkLost();
  }
  return Release();
}

bool PrintThread::PauseHandshake() {
  link_.ExchangeCommand(kCmdAckPause, 0, 0, 0, 0, kExchangeTimeoutMs);
  if (link_.lastReply != kCmdAckPause && !link_.paused &&
      !link_.ExchangeUntil(kCmdAckPause, 0, 0, kCmdAckPause, false, kRetryPauseMs)) {
    return LinkLost();
  }
  if (link_.lastReply != kCmdAckPause) return true;
  link_.paused = true;
  clock_.SleepMs(kShortPauseMs);
  return Release();
}

bool PrintThread::ResumeHandshake() {
  if (link_.paused) {
    if (!link_.ExchangeUntil(kCmdAckResume, 0, 0, kCmdAckResume, false, kRetryPauseMs)) {
      return LinkLost();
    }
    link_.paused = false;
  }
  return link_.lastReply != kCmdAckResume || Release();
}

bool PrintThread::FinishJob(bool ranToEnd) {
  phase_ = JobPhase::kEnding;
  if (NothingLeftToPrint()) link_.PendingParams |= kParamJobComplete;
  // Bands left over (a frame that could not be built) close the job the same way as a
  // lost link: ended, reported, kept.
  const bool closing = ranToEnd && (link_.PendingParams & kParamJobComplete) != 0;
  // Told while the phase still holds the job: the queue learns of the end before the
  // thread takes the next job.
  bool complete = false;
  if (closing) {
    complete = EndOfJob();
  } else {
    TellJobEnded(false, true);  // the entry and its plot file stay
  }
  link_.paused = false;
  ReleaseJob();
  events_.ProgressChanged(0);
  events_.KeypadLocked(false);
  return complete;
}

bool PrintThread::EndOfJob() {
  events_.FramePrepared();
  const bool closed = StatusExchange();
  if (closed) {
    link_.status &= static_cast<uint8_t>(~kStatusJobBit);
    link_.PendingParams &= static_cast<uint16_t>(~kParamJobComplete);
  }
  // A plot file may only go when the plotter took every band and closed the job. The
  // cursor cannot tell: a cancel moves it to the end, and a frame accepted meanwhile
  // moves it further still.
  const bool complete = closed && bandsAccepted_ >= Geometry().bandCount;
  TellJobEnded(complete, false);
  return complete;
}

JobTransfer PrintThread::Transfer() const {
  return {bandsAccepted_, framesSent - framesAtJobStart_, resends - resendsAtJobStart_};
}

void PrintThread::TellJobEnded(bool complete, bool abandoned) {
  // Closing the program outranks whatever else ended the job; a cancel that came while
  // the job was closing still names it.
  if (quit) endCause_ = JobEndCause::kQuit;
  CancelSeen();
  JobEnd end;
  end.entry = jobEntry_;
  end.complete = complete;
  end.abandoned = abandoned;
  end.transfer = Transfer();
  end.cause = endCause_.value_or(JobEndCause::kRanOut);
  events_.JobEnded(end);
}

void PrintThread::ReleaseJob() {
  job_->ReleaseRaster();
  job_.reset();
  // Nothing of the job stays: what it freed goes back to the system, not only to the heap.
  ReturnFreedMemory();
  events_.JobReleased();
  link_.lastCommand = kConsumed;
  link_.frameDue = false;
  jobDone_ = false;
  jobEntry_ = EntryId::kNone;
  // Last: the queue starts no job before this, and the buffers are gone by now.
  MutexLock lock(jobMutex_);
  entryInHand_ = EntryId::kNone;
  cancel_ = false;
  phase_ = JobPhase::kIdle;
}

}  // namespace jetdesk
