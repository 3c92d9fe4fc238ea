#pragma once
// The print service without a window: the queue, the work-directory watcher with its two
// timers, and the print thread, set up and torn down the way the queue view does it. The
// GUI's queue view and `jetdesk-cli serve` both sit on top of it.
//
// One thread, the caller's ("the service's thread"), changes the queue: timers, scans,
// commands, and the ends of jobs. The print thread and the preparer post what they have
// to say (a job ended, a preparation finished) into the service's inbox, which the
// caller's thread empties at every RunDueTimers (or at once through RunPosted, when
// onPosted wakes it). It then retires the entry, archives its file, writes the journal
// and tells the observers, in that order. Timers run on the caller's thread: it calls
// RunDueTimers and sleeps on the Clock until the next one is due, so tests drive the
// service on virtual time.
//
// The configuration: a job prints with the copy of the settings it was prepared with,
// which the print thread owns and alone reads.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/COrvixD4ServerDoc.h"
#include "link/ControllerLink.h"
#include "link/PrintThread.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/TaskInbox.h"
#include "platform/UserPrompt.h"
#include "queue/FileHasher.h"
#include "queue/FileSettling.h"
#include "queue/JobEndReport.h"
#include "queue/JobRecorder.h"
#include "queue/PrintQueue.h"
#include "queue/QueueObserver.h"
#include "queue/StartupFileSelection.h"
#include "queue/StatusTexts.h"
#include "queue/WorkDirectory.h"

namespace jetdesk {

// Timers of the queue view, ms.
inline constexpr uint64_t kFirstScanAfterMs = 100;   // first scan after set-up
inline constexpr uint64_t kScanIntervalMs = 3000;    // from the end of a scan to the next
inline constexpr uint64_t kStatusIntervalMs = 2000;  // status-bar refresh

class QueueService final : public PrintThreadEvents {
 public:
  // The start-up file manager: given the plot files already present, it returns the
  // paths to enter the queue held (the unticked ones); the ticked ones print.
  using StartupDialog = std::function<std::vector<std::string>(StartupFileSelection&)>;

  QueueService(COrvixD4ServerDoc& document, UsbTransport& usb, Clock& clock, UserPrompt& prompt);
  ~QueueService() override;
  QueueService(const QueueService&) = delete;
  QueueService& operator=(const QueueService&) = delete;

  // Opens the job journal at `path` (before SetUp); its notice goes to onNotice. From then
  // on every job is recorded there, a job that ends early leaves its entry where printing
  // it again continues, and files are looked up for content printed lately; at set-up,
  // jobs the last run left unfinished are offered again. Without it the service records
  // nothing and behaves as it always did. A journal that cannot be used changes nothing
  // but the record.
  void OpenJournal(const std::filesystem::path& path);

  // Set-up: with PRINTAUTO the start-up dialog, then (with a journal) a word when the
  // archive folder is the work folder and the unfinished jobs of the last run, the initial
  // scan, the timers and the print thread.
  // `startPrintThread` false leaves the thread to the caller (tests).
  void SetUp(const StartupDialog& startupDialog, bool startPrintThread = true);
  // Runs what other threads posted, then the timers that are due now; returns the ms
  // until the next one is due (0 when something was posted meanwhile).
  uint64_t RunDueTimers();
  // Runs what other threads posted (a job's end, a finished preparation, a command), on
  // the service's thread.
  void RunPosted();
  // Runs `task` on the service's thread at its next RunPosted or RunDueTimers. Any thread.
  void Post(std::function<void()> task) { inbox_.Post(std::move(task)); }
  // Called on the posting thread whenever something is posted, so that an owner waiting
  // on a timer can run it soon (the window queues a call to RunPosted); empty: none.
  void SetWake(std::function<void()> wake) { inbox_.SetWake(std::move(wake)); }

  // Observers follow the queue and its jobs (see QueueObserver); each stays subscribed
  // until removed, and must outlive its subscription. Service's thread.
  void AddObserver(QueueObserver& observer);
  void RemoveObserver(QueueObserver& observer);
  // Appends the work directory's plot files that no row lists; unless `initial`, then
  // starts the next entry. A work directory that cannot be watched is reported through
  // onNotice, once for each change of its path or state.
  void ScanWorkDirectory(bool initial);
  // "添加打印文件": copies the files chosen in the open-file dialog into the work directory,
  // renamed "_N" where a name is taken, never overwriting; the next scan lists them.
  // Returns the paths of the copies made (failures are skipped silently).
  std::vector<std::string> AddPrintFiles(const std::vector<std::string>& chosen);
  // Tear-down: quit, timers off, the print thread given kPrintThreadStopBoundMs to end,
  // the document's buffers released. False when the thread did not end in time.
  bool TearDown();

  // Nothing waits or prints, and the print thread has let go of the last job.
  bool Idle() const;
  // A job is handed over to the print thread or prints; a cancel clears it at once.
  bool JobHandedOver() const { return printThread.JobHandedOver(); }
  // The print thread runs a job, from its parameters until it has let go of it (also
  // after a cancel).
  bool JobRunning() const {
    const JobPhase phase = printThread.Phase();
    return phase == JobPhase::kPrinting || phase == JobPhase::kEnding;
  }
  // First band of the next frame of the job in hand, bands.
  int32_t BandCursor() const { return run.bandCursor; }
  // The run-time correction changed: a message to the print thread, which sends it at
  // its next exchange, to the job that prints too (the one setting that may change during
  // a job).
  void SendCorrection(int32_t value, uint8_t direction) {
    printThread.SendCorrection({value, direction});
  }
  // Timed scans run so far.
  uint64_t TimedScans() const { return timedScans_; }
  // The work directory now (the configuration may change it between scans).
  const std::string& WorkDirectory() const { return document_.config.WORKPATH; }

  // The configuration as the settings dialogs last left it (what the next job uses).
  PrintConfig Settings() const;
  // A settings dialog's result: applied at once when no job is in hand, else when the
  // print thread has let go of the running job, before the next one starts.
  void ChangeSettings(const PrintConfig& changed);

  StatusTexts status;  // the status bar's texts
  PrintRun run;        // its quit flag closes the link, the print thread and the service

 private:
  // Before the print thread, which uses them until it has stopped.
  JobRecorder recorder_;          // the journal and the job in hand
  FileHasher hasher_;             // content hashes of the listed files
  TaskInbox inbox_;               // what other threads post to the service's thread
  mutable Mutex observersMutex_;  // guards observers_ (the print thread tells them too)
  std::vector<QueueObserver*> observers_ GUARDED_BY(observersMutex_);  // told of the queue
                                                                       // and its jobs

 public:
  ControllerLink link;  // the plotter link the print thread drives
  PrintThread printThread;
  PrintQueue queue;

  // A frame was built (the preview repaints); on the print thread. May be empty.
  std::function<void()> onFramePrepared;
  // The keypad's movement buttons are locked for a job (true) or free again (false); on
  // the print thread. May be empty.
  std::function<void(bool locked)> onKeypadLocked;
  // Something the operator should know that needs no answer (the work directory cannot
  // be watched, a printed file could not be deleted, the archive folder is the work folder);
  // on the thread that found it. May be empty.
  std::function<void(const std::string& text)> onNotice;

  // PrintThreadEvents, on the print thread.
  void JobEnded(const JobEnd& end) override;
  void FrameAccepted(const JobTransfer& transfer, const DotCounts& frameDots) override;
  void FramePrepared() override;
  void KeypadLocked(bool locked) override;
  void ProgressChanged(int32_t percent) override;
  void JobStarted() override;
  void FrameGoingOut() override;
  void JobReleased() override;
  void PlotterLost() override;

 private:
  // The work directory as the scans last found it.
  struct FolderSeen {
    std::string path;   // the work directory's path
    FolderState state;  // what was there
  };

  // Tells onNotice about the work directory when its path or state changed since the
  // last scan; a usable folder at the first scan is not worth a word.
  void ReportWorkDirectory();
  // Shows the raster position the controller reported last, when it reported since.
  void ShowRasterPosition();
  void Notice(const std::string& text);
  // The print thread may be reading the configuration.
  bool JobInHand() const { return printThread.Phase() != JobPhase::kIdle; }
  // Takes settings that waited for a job to end, once none is in hand.
  void ApplyWaitingSettings();
  // Tells every observer; an observer must not add or remove observers when told.
  void Tell(const std::function<void(QueueObserver& observer)>& tell) EXCLUDES(observersMutex_);
  // Journal: the files whose last job ended early, whatever ended it, enter the queue held
  // where printing them continues, when they are still as they printed.
  void RestoreUnfinishedJobs();
  // Journal: asks for the content of the rows not looked at yet and marks those whose
  // content completed printing lately.
  void LookForPrintedBefore();
  // Whether the row of `path` may start: with duplicates looked for, only once its
  // content has been looked up.
  bool LookedAt(const std::string& path) const;
  // The record of the job about to be handed over (in the journal when one is open).
  void RecordJobStart(const QueueEntry& entry, const FileIdentity& readFrom,
                      const JobGeometry& geometry);
  // Service's thread: the job of `end.entry` has ended; its entry goes back to the queue,
  // and the end is recorded and told.
  void FinishJob(const JobEnd& end);
  // Retires a printed file: into the archive folder when one is in use (ArchiveFolderInUse),
  // else deleted. True when it is gone from the work directory.
  bool RetirePrintedFile(const std::string& path);
  // Deletes archived copies older than ARCHIVEDAYS.
  void PruneArchive();
  COrvixD4ServerDoc& document_;
  Clock& clock_;
  // Which version of each listed file was looked up for content printed lately (none: the
  // file was not there); caller's thread.
  std::map<std::string, std::optional<FileIdentity>> lookedAt_;
  std::atomic<bool> pruneDue_{false};           // a file was archived since the last prune
  std::optional<FolderSeen> folderSeen_;        // none before the first scan
  std::optional<PrintConfig> waitingSettings_;  // changed during a job, not yet taken
  FileSettling settling_;                       // which found files have stopped changing
  bool timersOn_ = false;                       // the timers run (between set-up and tear-down)
  bool tornDown_ = false;                       // the tear-down has run
  uint64_t scanDueMs_ = 0;                      // when the scan timer fires next, Clock ms
  uint64_t statusDueMs_ = 0;                    // when the status timer fires next, Clock ms
  uint64_t timedScans_ = 0;                     // scans the scan timer ran
  uint32_t rasterReplyShown_ = 0;               // RasterPosition::reply of the position shown
};

}  // namespace jetdesk
