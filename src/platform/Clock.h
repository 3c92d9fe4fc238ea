#pragma once
// Every pause and time-out of the program goes through a Clock, so tests can run
// on virtual time and check the waits that were asked for without waiting.

#include <atomic>
#include <cstdint>
#include <ctime>

namespace jetdesk {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary fixed start; never goes backwards.
  virtual uint64_t NowMs() = 0;
  // Pauses the calling thread for `ms` milliseconds.
  virtual void SleepMs(uint32_t ms) = 0;
};

// The real clock: steady time and real sleeps.
class SystemClock final : public Clock {
 public:
  uint64_t NowMs() override;
  void SleepMs(uint32_t ms) override;
};

// Virtual time: a sleep returns at once and moves the clock forward by its length.
class VirtualClock final : public Clock {
 public:
  uint64_t NowMs() override { return nowMs_.load(); }
  void SleepMs(uint32_t ms) override;
  // Number of SleepMs calls so far.
  uint64_t SleepCount() const { return sleeps_.load(); }
  // Total milliseconds slept so far.
  uint64_t SleptMs() const { return sleptMs_.load(); }

 private:
  std::atomic<uint64_t> nowMs_{0};    // current virtual time, ms
  std::atomic<uint64_t> sleeps_{0};   // calls to SleepMs
  std::atomic<uint64_t> sleptMs_{0};  // sum of all sleeps, ms
};

// The local calendar time now (printed on labels).
std::tm LocalTimeNow();

}  // namespace jetdesk
