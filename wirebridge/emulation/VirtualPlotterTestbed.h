#pragma once
// Virtual plotters plugged into a umockdev testbed, as real ones into USB ports: the
// programs started under the testbed reach them through usbdevfs. Decoys (devices that are
// not the plotter) may be plugged ahead of them. The first plotter is the one that plays
// the fault plan and hands over its papers: when its plan makes it vanish, its device is
// pulled from the testbed (a "remove" event) and plugged back (an "add" event) when it
// returns, so the programs' USB stack sees it go and come back, and every job it ends is
// handed over as it ends. The others share its clock and settings, play no faults and
// keep only their counters.

#include <umockdev.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DecoyDevice.h"
#include "EmulatedUsbDevice.h"
#include "VirtualPlotterDevice.h"
#include "config/PlotterUsbIds.h"
#include "platform/Clock.h"
#include "sim/VirtualPlotter.h"

namespace wirebridge::emulation {

// What is plugged, in order of device number from 2 on.
struct TestbedDevices {
  bool decoys = false;  // first a decoy of another shape, then a silent one
  std::vector<jetdesk::PlotterUsbIds> plotters;  // then one virtual plotter per ids, in order
};

class VirtualPlotterTestbed {
 public:
  // The plotters run on `clock` with `options` (the first's news and ended jobs are taken
  // over here); `jobEnded` is called for every job the first ends, in order, on a thread
  // of the testbed's or in Finish.
  VirtualPlotterTestbed(jetdesk::Clock& clock, jetdesk::VirtualPlotterOptions options,
                        std::function<void(jetdesk::FinishedJob&)> jobEnded);
  ~VirtualPlotterTestbed();
  VirtualPlotterTestbed(const VirtualPlotterTestbed&) = delete;
  VirtualPlotterTestbed& operator=(const VirtualPlotterTestbed&) = delete;

  // Makes the testbed (this sets UMOCKDEV_DIR, which the programs started from now on
  // inherit) and plugs `devices` in. False, with `error` saying why, when umockdev cannot
  // be loaded.
  bool Start(const TestbedDevices& devices, std::string& error);
  // Ends the jobs still open (not closed), hands over every ended job of the first plotter
  // and pulls every device out. Call once the programs are done with them.
  void Finish();

  size_t PlotterCount() const { return plotters_.size(); }
  // The plotter plugged `index`-th (0: the first), below PlotterCount.
  jetdesk::VirtualPlotter& Plotter(size_t index = 0) { return plotters_.at(index)->plotter; }
  jetdesk::PlotterUsbIds PlotterIds(size_t index) const { return plotters_.at(index)->ids; }
  // The decoys, in the order plugged; empty unless asked for.
  const std::vector<std::unique_ptr<DecoyDevice>>& Decoys() const { return decoys_; }

 private:
  // One virtual plotter and its emulated device.
  struct PluggedPlotter {
    PluggedPlotter(jetdesk::Clock& clock, const jetdesk::VirtualPlotterOptions& options,
                   jetdesk::PlotterUsbIds usbIds, uint8_t deviceNumber);

    jetdesk::PlotterUsbIds ids;  // its USB ids
    jetdesk::VirtualPlotter plotter;
    VirtualPlotterDevice model{plotter};
    EmulatedUsbDevice device;  // at its device number, the plotter's shape
    bool plugged = false;      // the device is in the testbed
  };

  void Plug(PluggedPlotter& plotter);
  void Unplug(PluggedPlotter& plotter);
  // Keeps the first plotter's device in the testbed in step with it until Finish.
  void Watch();
  // Pulls or plugs the first plotter's device as it is gone or there; returns how long it
  // stays gone, ms (0: it is there).
  uint64_t FollowPlotter();
  void HandOverEndedJobs();
  void Wake();

  jetdesk::Clock& clock_;
  jetdesk::VirtualPlotterOptions options_;  // the first plotter's; the others' lack faults
  std::function<void(jetdesk::FinishedJob&)> jobEnded_;
  std::vector<std::unique_ptr<PluggedPlotter>> plotters_;  // in the order plugged
  std::vector<std::unique_ptr<DecoyDevice>> decoys_;       // in the order plugged
  const UmockdevCalls* umockdev_ = nullptr;                // the loaded calls
  UMockdevTestbed* testbed_ = nullptr;
  bool finished_ = false;  // Finish has pulled everything out
  std::mutex newsMutex_;   // guards news_ and stopping_; never held while calling a plotter
  std::condition_variable newsCv_;
  bool news_ = false;      // the first plotter has news: a job ended, or it vanished
  bool stopping_ = false;  // Finish was called
  std::thread watcher_;    // runs Watch while there is a plotter
};

}  // namespace wirebridge::emulation
