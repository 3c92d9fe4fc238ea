#include "VirtualPlotterTestbed.h"

#include <chrono>
#include <utility>
#include <vector>

namespace wirebridge::emulation {
namespace {

jetdesk::VirtualPlotterOptions WithNews(jetdesk::VirtualPlotterOptions options,
                                        std::function<void()> onNews) {
  options.keepFinishedJobs = true;
  options.onNews = std::move(onNews);
  return options;
}

}  // namespace

VirtualPlotterTestbed::VirtualPlotterTestbed(jetdesk::Clock& clock,
                                             jetdesk::VirtualPlotterOptions options,
                                             std::function<void(jetdesk::FinishedJob&)> jobEnded)
    : clock_(clock),
      jobEnded_(std::move(jobEnded)),
      plotter_(clock, WithNews(std::move(options), [this] { Wake(); })) {}

VirtualPlotterTestbed::~VirtualPlotterTestbed() {
  Finish();
  if (testbed_ != nullptr) umockdev_->objectUnref(testbed_);
}

bool VirtualPlotterTestbed::Start(uint16_t vendor, uint16_t product, std::string& error) {
  umockdev_ = LoadUmockdev(error);
  if (umockdev_ == nullptr) return false;
  vendor_ = vendor;
  product_ = product;
  testbed_ = umockdev_->testbedNew();
  device_.Plug(testbed_, vendor_, product_);
  plugged_ = true;
  watcher_ = std::thread([this] { Watch(); });
  return true;
}

void VirtualPlotterTestbed::Finish() {
  if (!watcher_.joinable()) return;
  {
    std::lock_guard lock(newsMutex_);
    stopping_ = true;
  }
  newsCv_.notify_all();
  watcher_.join();
  plotter_.FinishOpenJob();
  HandOverEndedJobs();
  if (plugged_) device_.Unplug(testbed_);
  plugged_ = false;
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
    if (goneMs > 0) {
      newsCv_.wait_for(lock, std::chrono::milliseconds(goneMs), woken);
    } else {
      newsCv_.wait(lock, woken);
    }
    if (stopping_) return;
    news_ = false;
  }
}

uint64_t VirtualPlotterTestbed::FollowPlotter() {
  const uint64_t backAt = plotter_.BackAtMs();
  const uint64_t now = clock_.NowMs();
  const bool gone = now < backAt;
  if (gone && plugged_) {
    device_.Unplug(testbed_);
    plugged_ = false;
  } else if (!gone && !plugged_) {
    device_.Plug(testbed_, vendor_, product_);
    plugged_ = true;
  }
  return gone ? backAt - now : 0;
}

void VirtualPlotterTestbed::HandOverEndedJobs() {
  std::vector<jetdesk::FinishedJob> ended = plotter_.TakeFinishedJobs();
  for (jetdesk::FinishedJob& job : ended) jobEnded_(job);
}

}  // namespace wirebridge::emulation
