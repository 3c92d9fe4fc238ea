#pragma once
// A plotter finder for the tests: answers every search with the result it was given and
// counts the searches. No USB bus is touched.

#include "PlotterFinder.h"

namespace jetdesk::drivekit::test {

// The plotter the tests plug in: ids of another maker than the built-in pair.
inline constexpr FoundPlotter kTestPlotter = {{0x1234, 0x5678}, 1, 4};

class FakePlotterFinder final : public PlotterFinder {
 public:
  explicit FakePlotterFinder(PlotterSearch search) : search_(std::move(search)) {}

  // A bus with `plotter` on it; a bus without any plotter; a bus that cannot be listed.
  static FakePlotterFinder Attached(FoundPlotter plotter = kTestPlotter) {
    return FakePlotterFinder({true, plotter});
  }
  static FakePlotterFinder NoneAttached() { return FakePlotterFinder({true, std::nullopt}); }
  static FakePlotterFinder Unlisted() { return FakePlotterFinder({false, std::nullopt}); }

  PlotterSearch FindPlotter() override {
    ++searches;
    return search_;
  }

  int searches = 0;  // FindPlotter calls so far

 private:
  PlotterSearch search_;
};

}  // namespace jetdesk::drivekit::test
