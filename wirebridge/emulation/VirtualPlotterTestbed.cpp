/*
 * Runs virtual plotters as emulated USB devices in one umockdev testbed, optionally behind decoy
 * devices. Start plugs the decoys and then the plotters with consecutive device numbers, and
 * starts a watcher thread when there is at least one plotter. The watcher unplugs and replugs the
 * first plotter as its BackAtMs says, and passes that plotter's finished jobs to jobEnded. It
 * wakes on the plotter's news or when an absence is due to end. Finish stops the watcher, then
 * ends open jobs, hands over the last ones and unplugs everything.
 */
#include "VirtualPlotterTestbed.h"

#include <chrono>
#include <utility>

namespace wirebridge::emulation {
namespace {

// Finished jobs are kept so the watcher can collect them with TakeFinishedJobs, and each news
// wakes the watcher.
jetdesk::VirtualPlotterOptions WithNews(jetdesk::VirtualPlotterOptions options,
                                        std::function<void()> onNews) {
  options.keepFinishedJobs = true;
  options.onNews = std::move(onNews);
  return options;
}

// The settings of the first plotter without its faults, its papers or its news.
jetdesk::VirtualPlotterOptions ForAnotherPlotter(const jetdesk::VirtualPlotterOptions& first) {
  // Default options carry no news callback, so only the first plotter wakes the watcher or has its
  // jobs handed over.
  jetdesk::VirtualPlotterOptions options;
  options.settings = first.settings;
  options.keepPaper = false;
  return options;
}

EmulatedUsbShape PlotterAt(uint8_t deviceNumber) {
  EmulatedUsbShape shape;
  shape.deviceNumber = deviceNumber;
  return shape;
}

}  // namespace

VirtualPlotterTestbed::PluggedPlotter::PluggedPlotter(jetdesk::Clock& clock,
                                                      const jetdesk::VirtualPlotterOptions& options,
                                                      jetdesk::PlotterUsbIds usbIds,
                                                      uint8_t deviceNumber)
    : ids(usbIds), plotter(clock, options), device(model, PlotterAt(deviceNumber)) {}

VirtualPlotterTestbed::VirtualPlotterTestbed(jetdesk::Clock& clock,
                                             jetdesk::VirtualPlotterOptions options,
                                             std::function<void(jetdesk::FinishedJob&)> jobEnded)
    : clock_(clock),
      options_(WithNews(std::move(options), [this] { Wake(); })),
      jobEnded_(std::move(jobEnded)) {}

VirtualPlotterTestbed::~VirtualPlotterTestbed() {
  Finish();
  // Finish runs first, so every device is unplugged while the testbed still exists.
  if (testbed_ != nullptr) umockdev_->objectUnref(testbed_);
}

bool VirtualPlotterTestbed::Start(const TestbedDevices& devices, std::string& error) {
  umockdev_ = LoadUmockdev(error);
  if (umockdev_ == nullptr) return false;
  testbed_ = umockdev_->testbedNew();
  // With decoys and two plotters, the decoys get 2 and 3 and the plotters get 4 and 5.
  uint8_t deviceNumber = kFirstDeviceNumber;
  if (devices.decoys) {
    for (DecoyKind kind : {DecoyKind::kOtherShape, DecoyKind::kSilent}) {
      decoys_.push_back(std::make_unique<DecoyDevice>(kind, deviceNumber++));
      decoys_.back()->Plug(testbed_);
    }
  }
  for (const jetdesk::PlotterUsbIds& ids : devices.plotters) {
    const jetdesk::VirtualPlotterOptions options =
        plotters_.empty() ? options_ : ForAnotherPlotter(options_);
    plotters_.push_back(std::make_unique<PluggedPlotter>(clock_, options, ids, deviceNumber++));
    Plug(*plotters_.back());
  }
  // The watcher works on plotters_.front(), so it is started only when that element exists.
  if (!plotters_.empty()) watcher_ = std::thread([this] { Watch(); });
  return true;
}

void VirtualPlotterTestbed::Finish() {
  // Finish is idempotent, and it does nothing when Start never made a testbed.
  if (testbed_ == nullptr || finished_) return;
  finished_ = true;
  // The watcher is joined first, so FollowPlotter cannot plug the first plotter again after the
  // unplugging below.
  if (watcher_.joinable()) {
    {
      std::lock_guard lock(newsMutex_);
      stopping_ = true;
    }
    newsCv_.notify_all();
    watcher_.join();
  }
  for (const std::unique_ptr<PluggedPlotter>& plotter : plotters_) {
    plotter->plotter.FinishOpenJob();
  }
  if (!plotters_.empty()) HandOverEndedJobs();
  for (const std::unique_ptr<PluggedPlotter>& plotter : plotters_) Unplug(*plotter);
  for (const std::unique_ptr<DecoyDevice>& decoy : decoys_) decoy->Unplug(testbed_);
}

void VirtualPlotterTestbed::Plug(PluggedPlotter& plotter) {
  // Plug and Unplug check the plugged flag because FollowPlotter calls them on every wake,
  // whatever the current state.
  if (plotter.plugged) return;
  plotter.device.Plug(testbed_, plotter.ids.vendor, plotter.ids.product);
  plotter.plugged = true;
}

void VirtualPlotterTestbed::Unplug(PluggedPlotter& plotter) {
  if (!plotter.plugged) return;
  plotter.device.Unplug(testbed_);
  plotter.plugged = false;
}

void VirtualPlotterTestbed::Wake() {
  {
    std::lock_guard lock(newsMutex_);
    news_ = true;
  }
  newsCv_.notify_all();
}

void VirtualPlotterTestbed::Watch() {
  for (;;) {
    const uint64_t goneMs = FollowPlotter();
    HandOverEndedJobs();
    std::unique_lock lock(newsMutex_);
    const auto woken = [this] { return news_ || stopping_; };
    // While the first plotter is gone, the wait is bounded so it is replugged on time without
    // news. For example, backAt 5000 and now 3200 mean it is unplugged and the wait lasts at most
    // 1800 ms.
    if (goneMs > 0) {
      newsCv_.wait_for(lock, std::chrono::milliseconds(goneMs), woken);
    } else {
      newsCv_.wait(lock, woken);
    }
    if (stopping_) return;
    // News that arrives during FollowPlotter leaves news_ set, so the next wait returns at once
    // and the news is not lost.
    news_ = false;
  }
}

uint64_t VirtualPlotterTestbed::FollowPlotter() {
  PluggedPlotter& first = *plotters_.front();
  const uint64_t backAt = first.plotter.BackAtMs();
  const uint64_t now = clock_.NowMs();
  // The plotter counts as present again from backAt on; in that case 0 is returned, which means
  // wait for news only.
  const bool gone = now < backAt;
  if (gone) {
    Unplug(first);
  } else {
    Plug(first);
  }
  return gone ? backAt - now : 0;
}

void VirtualPlotterTestbed::HandOverEndedJobs() {
  std::vector<jetdesk::FinishedJob> ended = plotters_.front()->plotter.TakeFinishedJobs();
  for (jetdesk::FinishedJob& job : ended) jobEnded_(job);
}

}  // namespace wirebridge::emulation
