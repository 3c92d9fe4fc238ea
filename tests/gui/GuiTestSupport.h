#pragma once
// Helpers of the window tests (with the modal driver of ModalDriver.h): a wire tap between the
// print thread and the virtual plotter that can hold a job in the middle, and a session over a
// temporary work directory on virtual time.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ModalDriver.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "shell/JetdeskSession.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk::guitest {

// One command packet the print thread sent.
struct SentCommand {
  uint8_t code;   // command code
  uint8_t first;  // its first argument's low byte
};

// Passes everything through to the virtual plotter, records the commands, and holds the
// print thread at its next write to pipe `holdPipe` (until Release or quit).
class WireTap final : public UsbTransport {
 public:
  static constexpr int32_t kNoPipe = -1;

  explicit WireTap(VirtualPlotter& plotter) : plotter_(plotter) {}

  int32_t ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) override;
  int32_t WriteData(int32_t pipe, const uint8_t* buffer, int32_t length,
                    int32_t timeoutMs) override;
  int32_t VenderScanOrPrint(int32_t ignored, int32_t announcedLength) override;
  int32_t VenderRead(uint8_t* value) override;

  std::vector<SentCommand> Commands() const;
  // Whether the print thread is held at a raster write.
  bool Holding() const { return holding_; }
  void Release();

  std::atomic<int32_t> holdPipe{kNoPipe};               // hold at the next write to this pipe
  std::atomic<const std::atomic<bool>*> quit{nullptr};  // ends a hold when set

 private:
  VirtualPlotter& plotter_;
  mutable std::mutex mutex_;          // guards commands_ and the hold
  std::condition_variable released_;  // the hold ends
  std::vector<SentCommand> commands_;
  std::atomic<bool> holding_{false};
};

// A session on the virtual plotter and a virtual clock over a fresh work directory.
class SessionFixture {
 public:
  // Lines put into the [PRINT] section of the configuration (e.g. "PRINTAUTO=1").
  explicit SessionFixture(const std::vector<std::string>& printSettings = {});
  ~SessionFixture();

  // Writes a small plot file into the work directory; returns its full path.
  std::string AddPlotFile(const std::string& name) const;
  // Starts the session; false (with the reason printed) when it cannot.
  bool Start();
  // Moves virtual time on by `ms` and runs the queue's timers that are due.
  void RunTimersAfter(uint64_t ms);
  // Lets the queued signals from the print thread arrive.
  static void DeliverQueued();
  // Holds the print thread at its next raster write, puts plot file `name` into the work
  // directory and runs the timed scans until its job has started and is held there.
  bool StartHeldJob(const std::string& name);
  // Where the session keeps the web page's token.
  std::filesystem::path WebTokenPath() const { return folder / "web-token"; }
  // Waits (on events, bounded) until `done` holds; false when it never did.
  static bool Eventually(const std::function<bool()>& done);

  std::filesystem::path folder;  // holds config.ini and the work directory
  std::filesystem::path work;    // the work directory
  VirtualClock clock;
  std::string faults;               // the virtual plotter's faults, set before Start
  std::filesystem::path journal;    // the job journal, set before Start; empty: none
  NotificationSender::Send notify;  // where job ends are told, set before Start; empty: nowhere
  std::string webListen;            // [WEB] LISTEN, set before Start; empty: no web page
  WireTap* tap = nullptr;           // set by Start
  std::unique_ptr<JetdeskSession> session;
};

// The status text of row `row` of the queue; empty when out of range.
std::string StatusOfRow(JetdeskSession& session, int row);

}  // namespace jetdesk::guitest
