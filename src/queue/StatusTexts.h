#pragma once
// The status-bar texts the print service makes from the print thread's events and the
// queue's changes, and the shell shows.
// Each slot keeps its current text and the one before it. Safe to use from any thread.

#include <array>
#include <cstdint>
#include <string>

#include "platform/Mutex.h"

namespace jetdesk {

enum class StatusSlot : int {
  kProgress = 0,        // percent of the job, kPercentSign after it
  kConnection = 1,      // kOnlineText / kOfflineText
  kJobState = 2,        // kWaitingText, kPrintingText, kEndedText
  kRasterPosition = 3,  // the controller's raster position, or the job's file
  kRunState = 4,        // kStoppedText, kRunningText, kEndedText
  kSpare = 5,           // shown nowhere
};

// The texts the print thread and the queue write into the slots.
inline constexpr const char* kPercentSign = "%";         // after the progress figure
inline constexpr const char* kNoProgressText = "0%";     // progress without a job
inline constexpr const char* kOnlineText = "联机";       // the plotter answers
inline constexpr const char* kOfflineText = "脱机";      // the plotter does not answer
inline constexpr const char* kWaitingText = "等待打印";  // no job has started yet
inline constexpr const char* kPrintingText = "打印中";   // a frame is on its way
inline constexpr const char* kEndedText = "结束";        // the job has ended
inline constexpr const char* kStoppedText = "停止";      // no job has run yet
inline constexpr const char* kRunningText = "打印";      // a job runs
inline constexpr int kStatusSlotCount = 6;

// The progress pane's text for `percent` of the job: "42%".
std::string ProgressText(int32_t percent);
// The raster-position pane's text: "光栅位置:0012:0345" and its padding.
std::string RasterPositionText(int32_t x, int32_t y);

class StatusTexts {
 public:
  StatusTexts();
  // Makes `text` the current text of `slot`; the same text again changes nothing.
  void Set(StatusSlot slot, const std::string& text);
  // The current text of `slot`.
  std::string Current(StatusSlot slot) const;
  // The text `slot` had before its current one.
  std::string Previous(StatusSlot slot) const;
  // Grows by one with every change, so that a view can tell when to repaint.
  uint64_t Changes() const;

 private:
  struct Slot {
    std::string previous;  // text before the current one
    std::string current;   // text shown now
  };
  mutable Mutex mutex_;                                          // guards slots_ and changes_
  std::array<Slot, kStatusSlotCount> slots_ GUARDED_BY(mutex_);  // by StatusSlot
  uint64_t changes_ GUARDED_BY(mutex_) = 0;                      // changes so far
};

}  // namespace jetdesk
