// The core of the library through a fake backend: request layouts, what each outcome
// becomes at the C boundary, the bus lock and its bound, per-call open and the cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "Bridge.h"

namespace wirebridge {
namespace {

using std::chrono::milliseconds;

// One recorded Pipe call, holding the arguments Bridge passed after its own checks. This lets a
// test compare the index, direction, length and adjusted time-out afterwards.
struct PipeCall {
  int32_t pipe = 0;
  PipeDirection direction = PipeDirection::kIn;
  int32_t length = 0;
  uint32_t timeoutMs = 0;
};

// One recorded Control call. `sent` is filled only for host-to-device requests, so an empty `sent`
// also marks the device-to-host form.
struct ControlCall {
  SetupPacket setup;
  std::vector<uint8_t> sent;  // data stage of a host-to-device request
  uint32_t timeoutMs = 0;
};

// A scriptable backend. Every transfer returns `outcome`, and IN pipe transfers fill
// `outcome.transferred` bytes with kFill. Device-to-host control requests copy from `answer`, and
// each call is recorded for the test to inspect.
class FakeBackend : public UsbBackend {
 public:
  // Counts every attempt, even when `openable` is false, so a test can see how often Bridge tried
  // to open.
  bool Open() override {
    ++opens;
    open = openable;
    return open;
  }
  // Counts only closes of an open device, so a harmless Close with nothing held leaves `closes`
  // unchanged.
  void Close() override {
    if (open) ++closes;
    open = false;
  }
  bool IsOpen() const override { return open; }
  TransferResult Pipe(int32_t pipe, PipeDirection direction, uint8_t* data, int32_t length,
                      uint32_t timeoutMs) override {
    pipeCalls.push_back({pipe, direction, length, timeoutMs});
    // Fills `outcome.transferred` bytes, not `length`, so a test must keep `transferred` within
    // the buffer it passes.
    if (direction == PipeDirection::kIn) std::fill_n(data, outcome.transferred, kFill);
    // Runs while Bridge is inside a transfer, which lets the Gate test park one thread
    // mid-transfer.
    if (during) during();
    return outcome;
  }
  TransferResult Control(const SetupPacket& setup, uint8_t* data, uint32_t timeoutMs) override {
    ControlCall call{setup, {}, timeoutMs};
    // A clear bit 7 of bmRequestType means host-to-device, so the data stage is captured. A set
    // bit means device-to-host, so up to setup.length bytes of `answer` are copied out.
    if ((setup.requestType & 0x80) == 0) {
      call.sent.assign(data, data + setup.length);
    } else {
      // Example: with `answer` {0x21} and length 1, the byte 0x21 lands in data. With an empty
      // `answer`, nothing is copied.
      std::copy_n(answer.begin(), std::min<size_t>(answer.size(), setup.length), data);
    }
    controlCalls.push_back(call);
    return outcome;
  }

  void PreferIds(DeviceIds ids) override { preferred.push_back(ids); }
  // Notes whether a device was held while listing and which capacity arrived. It reports three
  // devices whatever the buffer.
  int32_t ListDevices(WirebridgeDevice* /*devices*/, int32_t capacity) override {
    listedWhileOpen = listedWhileOpen || open;
    listCapacities.push_back(capacity);
    return 3;
  }

  static constexpr uint8_t kFill = 0xA5;  // what a "received" byte holds
  bool openable = true;
  bool open = false;
  int opens = 0;
  int closes = 0;
  TransferResult outcome{TransferStatus::kDone, 0};  // of every transfer
  std::vector<uint8_t> answer;                       // data of device-to-host requests
  std::function<void()> during;                      // runs inside each pipe transfer
  std::vector<PipeCall> pipeCalls;
  std::vector<ControlCall> controlCalls;
  std::vector<DeviceIds> preferred;     // every PreferIds, in order
  std::vector<int32_t> listCapacities;  // every ListDevices capacity, in order
  bool listedWhileOpen = false;         // ListDevices ran with a device held open
};

// Only values that fit 16 bits are passed on. 0x10000 and -1 get -1 and never reach PreferIds, so
// `preferred` holds just the two accepted pairs, 0:0 included.
TEST(PlotterIds, OnlyUsbIdsReachTheBackend) {
  FakeBackend backend;
  Bridge bridge(backend, {});
  EXPECT_EQ(bridge.SetPlotterIds(0x1234, 0xABCD), 0);
  EXPECT_EQ(bridge.SetPlotterIds(0, 0), 0);  // the configuration names none
  EXPECT_EQ(bridge.SetPlotterIds(0x10000, 1), -1);
  EXPECT_EQ(bridge.SetPlotterIds(1, -1), -1);
  EXPECT_EQ(backend.preferred, (std::vector<DeviceIds>{{0x1234, 0xABCD}, {0, 0}}));
}

// With keepOpen the read leaves the device held, and Bridge is expected to release it before
// listing. A null buffer with nonzero capacity, or a negative capacity, is refused before the
// backend sees it, so only capacities 2 and 0 are recorded.
TEST(ListDevices, LetsGoOfTheHeldDeviceAndRefusesBadBuffers) {
  FakeBackend backend;
  Bridge bridge(backend, {std::chrono::milliseconds(100), true});
  uint8_t value = 0;
  bridge.VenderRead(&value);  // leaves the device open: it is cached
  ASSERT_TRUE(backend.open);
  WirebridgeDevice devices[2];
  EXPECT_EQ(bridge.ListDevices(devices, 2), 3);
  EXPECT_FALSE(backend.listedWhileOpen);
  EXPECT_EQ(bridge.ListDevices(nullptr, 0), 3);
  EXPECT_EQ(bridge.ListDevices(nullptr, 1), -1);
  EXPECT_EQ(bridge.ListDevices(devices, -1), -1);
  EXPECT_EQ(backend.listCapacities, (std::vector<int32_t>{2, 0}));
}

struct LayoutCase {
  int32_t announced;
  uint8_t requestType;
  uint16_t index;
  std::vector<uint8_t> sent;  // empty for the device-to-host form
};

// Lengths up to 16, zero and negatives included, use the device-to-host form at index 0x0473.
// Above 16, the host-to-device form at 0x0471 sends three 0xFF bytes, then the length's low 16
// bits little-endian, then a zero byte. Example: 64512 = 0xFC00 gives 00 FC 00, and 0x10011 keeps
// only 0x0011, the same bytes as 17.
TEST(AnnouncementLayout, FollowsTheLengthThreshold) {
  const LayoutCase cases[] = {
      {0, 0xC0, 0x0473, {}},
      {16, 0xC0, 0x0473, {}},
      {-5, 0xC0, 0x0473, {}},
      {17, 0x40, 0x0471, {0xFF, 0xFF, 0xFF, 0x11, 0x00, 0x00}},
      {64512, 0x40, 0x0471, {0xFF, 0xFF, 0xFF, 0x00, 0xFC, 0x00}},
      {0x10011, 0x40, 0x0471, {0xFF, 0xFF, 0xFF, 0x11, 0x00, 0x00}},  // only 16 bits travel
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.announced);
    FakeBackend backend;
    Bridge bridge(backend, {});
    EXPECT_EQ(bridge.ScanOrPrint(c.announced), 0);
    ASSERT_EQ(backend.controlCalls.size(), 1u);
    const ControlCall& call = backend.controlCalls[0];
    EXPECT_EQ(call.setup.requestType, c.requestType);
    EXPECT_EQ(call.setup.request, 0x0C);
    EXPECT_EQ(call.setup.value, 0);
    EXPECT_EQ(call.setup.index, c.index);
    EXPECT_EQ(call.setup.length, 6);
    EXPECT_EQ(call.sent, c.sent);
    // Announcements are expected with a 1000 ms time-out.
    EXPECT_EQ(call.timeoutMs, 1000u);
  }
}

// The byte read is a one-byte device-to-host request at index 0x0472 with a 500 ms time-out. The
// stored value comes from the fake's `answer`.
TEST(ReadByteLayout, AsksForOneByteAndStoresIt) {
  FakeBackend backend;
  backend.outcome = {TransferStatus::kDone, 1};
  backend.answer = {0x21};
  Bridge bridge(backend, {});
  uint8_t value = 0;
  EXPECT_EQ(bridge.VenderRead(&value), 0);
  EXPECT_EQ(value, 0x21);
  ASSERT_EQ(backend.controlCalls.size(), 1u);
  const SetupPacket& setup = backend.controlCalls[0].setup;
  EXPECT_EQ(setup.requestType, 0xC0);
  EXPECT_EQ(setup.request, 0x0C);
  EXPECT_EQ(setup.value, 0);
  EXPECT_EQ(setup.index, 0x0472);
  EXPECT_EQ(setup.length, 1);
  EXPECT_EQ(backend.controlCalls[0].timeoutMs, 500u);
}

enum class Call { kRead, kWrite, kAnnounce, kReadByte };

// Drives one Bridge entry point with fixed arguments. These are a 16-byte read on pipe 0, a
// 16-byte write on pipe 1, an announcement of 16 (the device-to-host form), or a byte read into
// `byte`. -2 comes back only for a value outside the four enumerators.
int32_t Invoke(Bridge& bridge, Call call, uint8_t* byte) {
  uint8_t buffer[16] = {};
  switch (call) {
    case Call::kRead:
      return bridge.ReadData(0, buffer, sizeof buffer, 100);
    case Call::kWrite:
      return bridge.WriteData(1, buffer, sizeof buffer, 100);
    case Call::kAnnounce:
      return bridge.ScanOrPrint(16);
    case Call::kReadByte:
      return bridge.VenderRead(byte);
  }
  return -2;
}

struct OutcomeCase {
  Call call;
  TransferResult outcome;
  int32_t expected;
};

// A read returns the bytes moved, even on a time-out. A write or announcement returns 0 unless its
// transfer failed. A byte read succeeds only when a completed transfer moved a byte, so kDone with
// 0 bytes is still -1.
TEST(Results, MapEachOutcomeToTheCallersValue) {
  const OutcomeCase cases[] = {
      {Call::kRead, {TransferStatus::kDone, 16}, 16},
      {Call::kRead, {TransferStatus::kDone, 5}, 5},
      {Call::kRead, {TransferStatus::kTimedOut, 0}, 0},  // a quiet pipe is not a failure
      {Call::kRead, {TransferStatus::kTimedOut, 3}, 3},
      {Call::kRead, {TransferStatus::kFailed, 0}, -1},
      {Call::kWrite, {TransferStatus::kDone, 16}, 0},
      {Call::kWrite, {TransferStatus::kTimedOut, 0}, 0},
      {Call::kWrite, {TransferStatus::kFailed, 0}, -1},
      {Call::kAnnounce, {TransferStatus::kDone, 6}, 0},
      {Call::kAnnounce, {TransferStatus::kTimedOut, 0}, 0},
      {Call::kAnnounce, {TransferStatus::kFailed, 0}, -1},
      {Call::kReadByte, {TransferStatus::kDone, 1}, 0},
      {Call::kReadByte, {TransferStatus::kDone, 0}, -1},      // no byte came
      {Call::kReadByte, {TransferStatus::kTimedOut, 0}, -1},  // nor here
      {Call::kReadByte, {TransferStatus::kFailed, 0}, -1},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call));
    SCOPED_TRACE(static_cast<int>(c.outcome.status));
    FakeBackend backend;
    backend.outcome = c.outcome;
    backend.answer = {0x21};
    Bridge bridge(backend, {});
    uint8_t byte = 0x55;
    EXPECT_EQ(Invoke(bridge, c.call, &byte), c.expected);
    if (c.call == Call::kReadByte) {
      // The caller's byte keeps its 0x55 whenever the call fails, so Bridge must store the answer
      // only on success.
      EXPECT_EQ(byte, c.expected == 0 ? 0x21 : 0x55);
    }
  }
}

// Four fill bytes arrive while buffer[4] stays 0, showing that nothing past `transferred` is
// written into the caller's buffer.
TEST(Results, ReadDeliversTheReceivedBytes) {
  FakeBackend backend;
  backend.outcome = {TransferStatus::kDone, 4};
  Bridge bridge(backend, {});
  uint8_t buffer[8] = {};
  ASSERT_EQ(bridge.ReadData(0, buffer, sizeof buffer, 100), 4);
  EXPECT_EQ(buffer[3], FakeBackend::kFill);
  EXPECT_EQ(buffer[4], 0);
}

// The last two calls expect time-outs of 0 and -1 to reach the backend as 1 ms. This keeps
// UsbBackend's rule that timeoutMs is at least 1.
TEST(Pipes, CarryIndexDirectionLengthAndTimeOut) {
  FakeBackend backend;
  Bridge bridge(backend, {});
  uint8_t buffer[64] = {};
  bridge.ReadData(0, buffer, 16, 250);
  bridge.WriteData(3, buffer, 64, 2000);
  bridge.WriteData(1, buffer, 9, 0);  // no "forever": libusb would read 0 as that
  bridge.ReadData(0, buffer, 16, -1);
  ASSERT_EQ(backend.pipeCalls.size(), 4u);
  const PipeCall expected[] = {{0, PipeDirection::kIn, 16, 250},
                               {3, PipeDirection::kOut, 64, 2000},
                               {1, PipeDirection::kOut, 9, 1},
                               {0, PipeDirection::kIn, 16, 1}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(backend.pipeCalls[i].pipe, expected[i].pipe);
    EXPECT_EQ(backend.pipeCalls[i].direction, expected[i].direction);
    EXPECT_EQ(backend.pipeCalls[i].length, expected[i].length);
    EXPECT_EQ(backend.pipeCalls[i].timeoutMs, expected[i].timeoutMs);
  }
}

// Null buffers and negative lengths are refused before any Open, so `opens` stays 0.
TEST(Arguments, BadBuffersFailWithoutTouchingTheDevice) {
  FakeBackend backend;
  Bridge bridge(backend, {});
  uint8_t buffer[4] = {};
  EXPECT_EQ(bridge.ReadData(0, nullptr, 4, 100), -1);
  EXPECT_EQ(bridge.WriteData(1, nullptr, 4, 100), -1);
  EXPECT_EQ(bridge.ReadData(0, buffer, -1, 100), -1);
  EXPECT_EQ(bridge.WriteData(1, buffer, -1, 100), -1);
  EXPECT_EQ(bridge.VenderRead(nullptr), -1);
  EXPECT_EQ(backend.opens, 0);
}

// Each of the four calls tries to open once and fails, so `opens` reaches 4 and no transfer is
// attempted.
TEST(NoDevice, EveryCallFailsAndNothingIsTransferred) {
  FakeBackend backend;
  backend.openable = false;
  Bridge bridge(backend, {});
  uint8_t byte = 0;
  for (Call call : {Call::kRead, Call::kWrite, Call::kAnnounce, Call::kReadByte}) {
    EXPECT_EQ(Invoke(bridge, call, &byte), -1) << static_cast<int>(call);
  }
  EXPECT_EQ(backend.opens, 4);
  EXPECT_TRUE(backend.pipeCalls.empty());
  EXPECT_TRUE(backend.controlCalls.empty());
}

// Without keepOpen, each call opens and closes, leaving nothing held. The three calls give three
// of each.
TEST(Handle, IsOpenedAndClosedByEveryCall) {
  FakeBackend backend;
  Bridge bridge(backend, {});
  uint8_t byte = 0;
  for (Call call : {Call::kRead, Call::kWrite, Call::kAnnounce}) Invoke(bridge, call, &byte);
  EXPECT_EQ(backend.opens, 3);
  EXPECT_EQ(backend.closes, 3);
  EXPECT_FALSE(backend.open);
}

// With keepOpen, a success or a time-out keeps the handle. A failure closes it, and the next call
// opens again, so `opens` goes from 1 to 2.
TEST(Handle, CachedUntilATransferFails) {
  FakeBackend backend;
  Bridge bridge(backend, {kBusWaitLimit, /*keepOpen=*/true});
  uint8_t byte = 0;
  Invoke(bridge, Call::kWrite, &byte);
  backend.outcome = {TransferStatus::kTimedOut, 0};
  Invoke(bridge, Call::kRead, &byte);  // a time-out keeps the handle
  EXPECT_EQ(backend.opens, 1);
  EXPECT_EQ(backend.closes, 0);
  backend.outcome = {TransferStatus::kFailed, 0};
  EXPECT_EQ(Invoke(bridge, Call::kWrite, &byte), -1);
  EXPECT_EQ(backend.closes, 1);
  backend.outcome = {TransferStatus::kDone, 0};
  EXPECT_EQ(Invoke(bridge, Call::kWrite, &byte), 0);
  EXPECT_EQ(backend.opens, 2);
}

// Parks the first transfer inside the backend until the test lets it go.
class Gate {
 public:
  // Marks the transfer as inside and wakes AwaitInside, then blocks until Release. The predicate
  // covers spurious wakeups and a Release that came first.
  void Enter() {
    std::unique_lock lock(mutex_);
    inside_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  // False when no transfer came in within `bound`.
  bool AwaitInside(milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return inside_; });
  }
  // Lets every parked and later Enter through; `released_` is never reset.
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false;
  bool released_ = false;
};

// While another thread holds the bus, a call whose wait runs past the bound fails
// without a transfer. The bound is zero, so nothing waits for real: a call that ignored
// the bound would block until the holder is let go, which happens only after the test
// has given up on it.
TEST(BusLock, AWaitBeyondTheBoundFails) {
  // How long the test gives each step, real time; reached only when something is wrong.
  constexpr milliseconds kTestBound{10000};
  FakeBackend backend;
  Gate gate;
  backend.during = [&] { gate.Enter(); };
  // A zero wait bound means the second call must give up at once while the holder is parked.
  Bridge bridge(backend, {milliseconds(0), false});
  std::thread holder([&] {
    uint8_t buffer[16];
    bridge.ReadData(0, buffer, sizeof buffer, 100);
  });
  // Waiting until the holder is inside ensures the VenderRead starts while the bus is taken.
  const bool held = gate.AwaitInside(kTestBound);
  std::future<int32_t> call = std::async(std::launch::async, [&bridge] {
    uint8_t byte = 0;
    return bridge.VenderRead(&byte);
  });
  // The read's result counts only if the holder got in; otherwise the read might have found the
  // bus free.
  const bool returned = held && call.wait_for(kTestBound) == std::future_status::ready;
  // Release and join come before the assertions. A failing ASSERT then never leaves the holder
  // parked, or destroys a joinable thread, which would call std::terminate.
  gate.Release();
  holder.join();
  ASSERT_TRUE(held);
  ASSERT_TRUE(returned) << "the call waited for the holder";
  EXPECT_EQ(call.get(), -1);
  EXPECT_TRUE(backend.controlCalls.empty());
  // The one open is the holder's, because the refused call never opened the device.
  EXPECT_EQ(backend.opens, 1);
}

// Four threads make 200 writes each. The counting backend notes any Pipe entered while another is
// inside and any Open while a device is already held. Both counts are expected to stay zero.
TEST(BusLock, TransfersOfManyThreadsNeverOverlap) {
  constexpr int kThreads = 4;
  constexpr int kCallsPerThread = 200;
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> opensWhileOpen{0};
  struct CountingBackend : UsbBackend {
    std::atomic<int>* inside;
    std::atomic<int>* overlaps;
    std::atomic<int>* opensWhileOpen;
    std::atomic<bool> open{false};
    bool Open() override {
      // exchange returns the previous flag, so true means this Open came while a device was still
      // held.
      if (open.exchange(true)) ++*opensWhileOpen;
      return true;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    TransferResult Pipe(int32_t, PipeDirection, uint8_t*, int32_t, uint32_t) override {
      // fetch_add returns the count before this entry, so nonzero means another transfer was
      // already inside.
      if (inside->fetch_add(1) != 0) ++*overlaps;
      for (int i = 0; i < 50; ++i) std::this_thread::yield();  // widen the window
      inside->fetch_sub(1);
      return {TransferStatus::kDone, 0};
    }
    // WriteData never reaches Control here. The default result is kFailed.
    TransferResult Control(const SetupPacket&, uint8_t*, uint32_t) override { return {}; }
  } backend;
  backend.inside = &inside;
  backend.overlaps = &overlaps;
  backend.opensWhileOpen = &opensWhileOpen;
  Bridge bridge(backend, {});
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      uint8_t buffer[9] = {};
      for (int i = 0; i < kCallsPerThread; ++i) bridge.WriteData(1, buffer, sizeof buffer, 10);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(opensWhileOpen.load(), 0);
}

}  // namespace
}  // namespace wirebridge
