/*
 * Keeps a current and a previous text for each status-bar slot, shared across threads and starting
 * from fixed texts, and builds the progress and raster-position texts.
 */
#include "queue/StatusTexts.h"

#include <cstdio>

namespace jetdesk {
namespace {

// Ordered by StatusSlot's values, which run from 0 to kStatusSlotCount - 1.
constexpr std::array<const char*, kStatusSlotCount> kInitialTexts = {
    kNoProgressText, kOfflineText, kWaitingText, "光栅位置:0000:0000      ", kStoppedText, "000"};

size_t IndexOf(StatusSlot slot) {
  return static_cast<size_t>(slot);
}

}  // namespace

StatusTexts::StatusTexts() {
  for (size_t i = 0; i < slots_.size(); ++i) slots_[i].current = kInitialTexts[i];
}

void StatusTexts::Set(StatusSlot slot, const std::string& text) {
  MutexLock lock(mutex_);
  Slot& s = slots_[IndexOf(slot)];
  // An unchanged text neither shifts `previous` nor bumps the counter, so a repeated status
  // triggers no repaint.
  if (s.current == text) return;
  s.previous = std::move(s.current);
  s.current = text;
  ++changes_;
}

std::string StatusTexts::Current(StatusSlot slot) const {
  MutexLock lock(mutex_);
  return slots_[IndexOf(slot)].current;
}

std::string StatusTexts::Previous(StatusSlot slot) const {
  MutexLock lock(mutex_);
  return slots_[IndexOf(slot)].previous;
}

uint64_t StatusTexts::Changes() const {
  MutexLock lock(mutex_);
  return changes_;
}

std::string ProgressText(int32_t percent) {
  return std::to_string(percent) + kPercentSign;
}

std::string RasterPositionText(int32_t x, int32_t y) {
  char text[64];
  // %04d pads to four digits but does not cut: 12345 prints in full.
  std::snprintf(text, sizeof text, "光栅位置:%04d:%04d          ", x, y);
  return text;
}

}  // namespace jetdesk
