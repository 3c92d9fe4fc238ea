#pragma once
// The status-bar texts that the print thread and the queue write and the shell shows.
// Each slot keeps its current text and the one before it. Safe to use from any thread.

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace jetdesk {

enum class StatusSlot : int {
  kProgress = 0,        // pane 2: "%d%%" of the job
  kConnection = 1,      // pane 3: "联机" / "脱机"
  kJobState = 2,        // pane 4: "等待打印", "打印中", "结束"
  kRasterPosition = 3,  // pane 5: the controller's raster position, or the job's file
  kRunState = 4,        // pane 6: "停止", "打印", "结束"
  kSpare = 5,           // no pane
};
inline constexpr int kStatusSlotCount = 6;

// Status-bar pane that shows `slot`; -1 for the spare slot.
int StatusPane(StatusSlot slot);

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
  mutable std::mutex mutex_;                  // guards slots_ and changes_
  std::array<Slot, kStatusSlotCount> slots_;  // by StatusSlot
  uint64_t changes_ = 0;                      // changes so far
};

}  // namespace jetdesk
