#pragma once
// The one worker thread that owns the plotter link and the job in hand: it waits for the
// device, keeps the controller served while idle, and runs each job submitted to it,
// frame by frame, as the controller asks for them. The job is a value the thread owns
// from Submit until it has ended; other threads only submit, cancel, send keys and read
// the phase.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "link/ControllerLink.h"
#include "link/FramePackets.h"
#include "link/FrameSnapshot.h"
#include "link/JobTaker.h"
#include "link/PrintRun.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/UserPrompt.h"
#include "raster/JobFrames.h"
#include "raster/PreparedJob.h"

namespace jetdesk {

// Real time Stop gives the thread to end, ms.
inline constexpr uint32_t kPrintThreadStopBoundMs = 1000;

// Shown when the plotter stopped answering during a job; the job stays in the queue.
inline constexpr const char* kLinkLostMessage = "与绘图仪的连接已断开，作业已保留，请检查USB线路！";

// How far the job in hand has got with the plotter; every count runs from the job's start.
struct JobTransfer {
  int32_t bandsAccepted = 0;  // bands the plotter accepted, from the first band on, out of
                              // the job's JobGeometry::bandCount (label margin included)
  int32_t framesSent = 0;     // frames sent, the leader's and resends included
  int32_t resends = 0;        // frames sent again after the plotter discarded them
};

// How a job ended: the print thread's one record of it.
struct JobEnd {
  EntryId entry = EntryId::kNone;            // the queue entry the job printed
  JobEndCause cause = JobEndCause::kRanOut;  // what ended it
  bool complete = false;                     // every band accepted and the end acknowledged
  bool abandoned = false;                    // closed without the end-of-job exchange (link
                                             // lost, no raster, bands left unsent)
  JobTransfer transfer;                      // how far it got
};

// The run-time correction, as the quick settings dialog's "设置" sends it.
struct RunTimeCorrection {
  int32_t value = 0;      // steps
  uint8_t direction = 0;  // CrcAddorSub
};

// What the print thread tells the rest of the program. Called on the print thread.
class PrintThreadEvents {
 public:
  virtual ~PrintThreadEvents() = default;
  // The keypad's movement buttons are locked for a job (true) or free again (false).
  virtual void KeypadLocked(bool /*locked*/) {}
  // The job has got to `percent` of its frames (0 once it has ended); the main window
  // updates its progress bar.
  virtual void ProgressChanged(int32_t /*percent*/) {}
  // A frame was built; the preview repaints from PrintThread::sentFrame.
  virtual void FramePrepared() {}
  // The job has ended as `end` says; called once per job, while the phase still holds it.
  // Only a `complete` job (every band accepted, the end-of-job exchange answered) may
  // let its plot file go; the queue retires or holds its entry on its own thread.
  virtual void JobEnded(const JobEnd& /*end*/) {}
  // The plotter accepted a frame (the leader's too): the one built last, whose dots per
  // cartridge are `frameDots`.
  virtual void FrameAccepted(const JobTransfer& /*transfer*/, const DotCounts& /*frameDots*/) {}
  // The plotter answered and the job runs: its leader is drawn next.
  virtual void JobStarted() {}
  // A frame is going out to the plotter.
  virtual void FrameGoingOut() {}
  // The print thread has let go of the job; the next one may be submitted once the phase
  // is idle, which follows at once.
  virtual void JobReleased() {}
  // The plotter stopped answering during a job (told once per job, before the message
  // that says so).
  virtual void PlotterLost() {}
};

class PrintThread final : public JobTaker {
 public:
  PrintThread(FrameServices frames, ControllerLink& link, UsbTransport& usb, Clock& clock,
              UserPrompt& prompt, PrintThreadEvents& events);
  ~PrintThread() override;
  PrintThread(const PrintThread&) = delete;
  PrintThread& operator=(const PrintThread&) = delete;

  // Starts the thread (once).
  void Start();
  // StopWithin(kPrintThreadStopBoundMs). Every wait inside tests quit and an open
  // question is withdrawn, so the thread ends well inside the bound.
  bool Stop();
  // Sets quit, withdraws any question the thread has open, and waits at most `boundMs`
  // milliseconds of real time for the thread to end. False when it is still running
  // (the destructor joins it as a last resort, when only a USB call's own time-out can
  // still hold it).
  bool StopWithin(uint32_t boundMs);

  // Sets quit and withdraws any question the thread has open: every wait ends at once.
  void Quit();

  // Hands `job` over; the thread starts it at its next chance. False, and the job is
  // dropped, while another is in hand (Phase() is not kIdle). Any thread.
  bool Submit(std::unique_ptr<PreparedJob> job) override;
  // Ends the job in hand as soon as the thread can, when it prints `entry`: no further
  // frame is built, and the job closes on the controller. `cause` (kCancelled, or kQuit
  // when the program closes) is what its end reports. Holds from Submit on, so a cancel is
  // never lost between the hand-over and the job's start; no job of `entry` in hand,
  // nothing happens. Any thread.
  void Cancel(EntryId entry, JobEndCause cause) override;
  // Where the job in hand is. Any thread.
  JobPhase Phase() const override { return phase_.load(); }
  // A job is in hand and no cancel has been asked for it.
  bool JobHandedOver() const { return Phase() != JobPhase::kIdle && !cancel_.load(); }
  // The run-time correction changed: a message to the thread, which sends it at its next
  // exchange, to the job that prints too (the latest message wins). Any thread.
  void SendCorrection(RunTimeCorrection correction);
  // The correction sent and not yet taken by the thread; none when there is none. Any
  // thread.
  std::optional<RunTimeCorrection> CorrectionWaiting() const;

  // Leaves `code` for the thread to send with command 202 at its next chance; a later key
  // replaces one not sent yet. Any thread.
  void Key(int32_t code) {
    // The code is written before the flag the thread tests.
    keyCode = code;
    keyPending = true;
  }

  // The thread's loop; returns when quit is set.
  void Run();
  // Runs the submitted job, from the leader to the end-of-job exchange. Returns true
  // only when the job completed: the plotter accepted every band and answered the
  // end-of-job exchange. A job cancelled, ended by the controller or abandoned gives
  // false, as does no job submitted.
  bool RunPrintJob();

  std::atomic<bool>& quit;              // the run's quit flag, shared with the link
  std::atomic<bool> keyPending{false};  // the keypad has a key to send
  std::atomic<int32_t> keyCode{0};      // the key to send with command 202
  FrameSendState sendState;             // compression results of the current frame
  FrameSnapshot sentFrame;              // the spare buffer of the last frame, as sent,
                                        // for readers on other threads
  uint64_t bytesSent = 0;               // raster bytes sent so far, resends included
  int32_t framesSent = 0;               // frames sent so far, resends included
  int32_t resends = 0;                  // frames discarded after a checksum mismatch

 private:
  // One step of the job loop; false ends the loop.
  bool JobLoopStep(bool& started);
  bool StartJobOnController();
  bool AnswerFrameRequest();
  bool PageStart();
  bool SendFrame();
  bool VerifyFrame();
  bool DiscardFrame();
  bool AfterAccept();
  bool PauseHandshake();
  bool ResumeHandshake();
  // Closes the job: through the end-of-job exchange when it ran to its end (`ranToEnd`:
  // not abandoned) with no band left to send, else reported as abandoned. The queue's row
  // is retired before the job's flags are let go. True when the job completed.
  bool FinishJob(bool ranToEnd);
  // The end-of-job exchange; retires the row. True when the job completed.
  bool EndOfJob();
  // Lets go of the job: its buffers, then tells JobReleased, and last the phase.
  void ReleaseJob();
  // Records what ended the job, unless something already has.
  void EndBecause(JobEndCause cause);
  // Takes the correction sent since the last exchange, if any, to go out next; unless
  // `evenIfSame`, one equal to the correction in force is dropped.
  void TakeSentCorrection(bool evenIfSame);
  // A cancel was asked: no band is left to print. True when it was.
  bool CancelSeen();
  // The counts of the job in hand.
  JobTransfer Transfer() const;
  // Tells the events how the job ended (`complete`: every band accepted and closed;
  // `abandoned`: closed without the end-of-job exchange).
  void TellJobEnded(bool complete, bool abandoned);
  const PrintConfig& Config() const { return job_->Config(); }
  // The status exchange: command 23 up to three times until 24 answers. True when it did.
  bool StatusExchange();
  // The status poll (command 69) between the steps of preparing a frame.
  void StatusPoll();
  void UpdateProgress();
  void SendPendingKey();
  bool AskToKeepRetrying();
  // The controller stopped answering or the device vanished: the job ends, kept.
  bool LinkLost();
  bool Until(uint8_t code, uint8_t awaited, uint32_t pauseMs);
  bool Release();
  const JobGeometry& Geometry() const { return job_->Geometry(); }
  // True when the job has nothing more to print (clears deviceStopped).
  bool NothingLeftToPrint();
  // The shape of the frame just compressed, for the snapshot.
  FrameShape SentShape();

  FrameServices frameServices_;  // what building the frames of a job needs
  PrintRun& run_;
  ControllerLink& link_;
  UsbTransport& usb_;
  Clock& clock_;
  UserPrompt& prompt_;
  PrintThreadEvents& events_;
  std::thread thread_;
  Mutex endMutex_;                            // guards ended_
  ConditionVariable endedCv_;                 // signalled when the thread's loop has returned
  bool ended_ GUARDED_BY(endMutex_) = false;  // the thread's loop has returned
  // Guards the fields marked so, and the phase's moves from and to kIdle.
  mutable Mutex jobMutex_;
  std::unique_ptr<PreparedJob> submitted_ GUARDED_BY(jobMutex_);  // handed over, not yet
                                                                  // taken by the thread
  EntryId entryInHand_ GUARDED_BY(jobMutex_) = EntryId::kNone;    // the entry of the job in hand
  JobEndCause cancelCause_ GUARDED_BY(jobMutex_) = JobEndCause::kCancelled;  // what a cancel
                                                                             // of the job reports
  std::optional<RunTimeCorrection> correctionSent_ GUARDED_BY(jobMutex_);    // not yet taken
  std::atomic<JobPhase> phase_{JobPhase::kIdle};  // where the job in hand is
  std::atomic<bool> cancel_{false};               // the job in hand is to end (Cancel)
  // Print thread only, while a job runs.
  RunTimeCorrection correction_;         // the run-time correction that goes out next
  EntryId jobEntry_ = EntryId::kNone;    // the entry of the job in hand
  std::unique_ptr<JobFrames> job_;       // the job in hand, with its raster buffers
  std::optional<JobEndCause> endCause_;  // what ended it, once known
  bool jobDone_ = false;                 // the job loop must end
  bool linkLost_ = false;                // the current job lost the plotter
  int32_t framesAtJobStart_ = 0;         // framesSent when the current job started
  int32_t resendsAtJobStart_ = 0;        // resends when the current job started
  int32_t frameFirstBand_ = 0;           // first band of the frame in flight
  int32_t bandsAccepted_ = 0;            // bands the plotter accepted, counted from the first band
                                         // up to the end of the furthest accepted frame; kept by
                                         // the thread alone, as a cancel moves the band cursor
  bool seenRequest_ = false;             // a frame request came since the last page start
  bool firstRequest_ = true;             // no frame request of this job has been answered yet
  int32_t passIndex_ = 0;                // frame number taken at the first request of a page
};

}  // namespace jetdesk
