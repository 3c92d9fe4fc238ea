#pragma once
// The virtual plotter plugged into a umockdev testbed, as a real one into a USB port: the
// programs started under the testbed reach it through usbdevfs. When its fault plan makes
// it vanish, the device is pulled from the testbed (a "remove" event) and plugged back (an
// "add" event) when it returns, so the programs' USB stack sees it go and come back. Every
// job the plotter ends is handed over as it ends.

#include <umockdev.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "EmulatedUsbDevice.h"
#include "VirtualPlotterDevice.h"
#include "platform/Clock.h"
#include "sim/VirtualPlotter.h"

namespace wirebridge::emulation {

class VirtualPlotterTestbed {
 public:
  // The plotter runs on `clock` with `options` (its news and ended jobs are taken over
  // here); `jobEnded` is called for every job it ends, in order, on a thread of the
  // testbed's or in Finish.
  VirtualPlotterTestbed(jetdesk::Clock& clock, jetdesk::VirtualPlotterOptions options,
                        std::function<void(jetdesk::FinishedJob&)> jobEnded);
  ~VirtualPlotterTestbed();
  VirtualPlotterTestbed(const VirtualPlotterTestbed&) = delete;
  VirtualPlotterTestbed& operator=(const VirtualPlotterTestbed&) = delete;

  // Makes the testbed (this sets UMOCKDEV_DIR, which the programs started from now on
  // inherit) and plugs the plotter in. False, with `error` saying why, when umockdev
  // cannot be loaded.
  bool Start(uint16_t vendor, uint16_t product, std::string& error);
  // Ends the job still open (not closed), hands over every ended job and pulls the plotter
  // out. Call once the programs are done with it.
  void Finish();

  jetdesk::VirtualPlotter& Plotter() { return plotter_; }

 private:
  // Keeps the device in the testbed in step with the plotter until Finish.
  void Watch();
  // Pulls or plugs the device as the plotter is gone or there; returns how long it stays
  // gone, ms (0: it is there).
  uint64_t FollowPlotter();
  void HandOverEndedJobs();
  void Wake();

  jetdesk::Clock& clock_;
  std::function<void(jetdesk::FinishedJob&)> jobEnded_;
  jetdesk::VirtualPlotter plotter_;
  VirtualPlotterDevice model_{plotter_};
  EmulatedUsbDevice device_{model_};
  const UmockdevCalls* umockdev_ = nullptr;  // the loaded calls
  UMockdevTestbed* testbed_ = nullptr;
  uint16_t vendor_ = 0;   // idVendor of the device
  uint16_t product_ = 0;  // idProduct of the device
  bool plugged_ = false;  // the device is in the testbed (the watcher's alone)
  std::mutex newsMutex_;  // guards news_ and stopping_; never held while calling the plotter
  std::condition_variable newsCv_;
  bool news_ = false;      // the plotter has news: a job ended, or it vanished
  bool stopping_ = false;  // Finish was called
  std::thread watcher_;    // runs Watch
};

}  // namespace wirebridge::emulation
