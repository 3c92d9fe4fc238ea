/*
 * Implements the real clock over steady time and thread sleeps, the virtual clock's counted
 * sleeps, and local calendar time.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace jetdesk {

uint64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::SleepMs(uint32_t ms) {
  sleeps_.fetch_add(1);
  sleptMs_.fetch_add(ms);
  nowMs_.fetch_add(ms);
}

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills this function's own struct, so concurrent callers never share a result
  // buffer.
  localtime_r(&now, &local);
  return local;
}

}  // namespace jetdesk
