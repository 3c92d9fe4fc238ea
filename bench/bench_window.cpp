// The window's figures, from one whole run of the Jetdesk window on the virtual plotter
// (offscreen, the plotter's real pauses):
//   - time from the start of the process to the window shown, with an empty work directory;
//   - CPU the idle window takes over a while (its timers only);
//   - the longest stall of the user-interface thread while the 1.8 m x 20 m marker is
//     prepared and prints, everything included, and the time its queue timers took;
//   - peak memory of the whole run.
//
//   QT_QPA_PLATFORM=offscreen bench_window [--idle-seconds N]

#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "platform/ProcessStats.h"
#include "shell/CMainFrame.h"
#include "shell/JetdeskSession.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kTickMs = 10;              // how often the stall watch looks, ms
constexpr int kDefaultIdleSeconds = 20;  // how long the idle window is watched, s
constexpr double kBytesPerMegabyte = 1e6;
constexpr double kNsPerMs = 1e6;

// CPU time of the process so far, seconds.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Real time since the process started, ms (from /proc: the clock ticks since boot).
double MsSinceProcessStart() {
  std::ifstream stat("/proc/self/stat");
  std::string field;
  for (int i = 0; i < 22 && stat >> field; ++i) {
  }
  std::ifstream uptimeFile("/proc/uptime");
  double uptime = 0;
  uptimeFile >> uptime;
  const double startedAt = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return (uptime - startedAt) * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  const double startMs = MsSinceProcessStart();
  const auto mainEntered = SteadyClock::now();
  QApplication application(argc, argv);
  int idleSeconds = kDefaultIdleSeconds;
  if (argc == 3 && std::string(argv[1]) == "--idle-seconds") idleSeconds = std::atoi(argv[2]);

  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("jetdesk-bench-window-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  jetdesk::StartOptions options;
  options.configPath = JETDESK_SAMPLE_CONFIG;
  options.workDirectory = work.string();
  options.virtualPlotter = true;
  jetdesk::JetdeskSession session(options);
  std::string error;
  if (!session.Start(error)) {
    std::fprintf(stderr, "bench_window: %s\n", error.c_str());
    return 1;
  }
  const double shownMs =
      startMs + std::chrono::duration<double, std::milli>(SteadyClock::now() - mainEntered).count();
  std::printf("start to window shown: %.0f ms\n", shownMs);

  // Idle: nothing in the work directory, only the timers run.
  const double idleCpuBefore = CpuSeconds();
  QTimer::singleShot(idleSeconds * 1000, [] { QApplication::exit(0); });
  QApplication::exec();
  const double idleShare = (CpuSeconds() - idleCpuBefore) / idleSeconds;
  std::printf("idle window: %.2f %% of a core over %d s\n", idleShare * 100.0, idleSeconds);

  // Printing: the marker dropped into the work directory, as a CAD program would.
  std::filesystem::copy_file(jetdesk::bench::MarkerFilePath(), work / "marker.plt");
  jetdesk::CMainFrame& frame = *session.Frame();
  int64_t preparationNs = 0;  // queue-timer time since the last tick, ns
  frame.onQueueTimersRan = [&](int64_t elapsedNs) { preparationNs += elapsedNs; };
  double longestStallMs = 0;
  double longestStallAtS = 0;      // when it ended, seconds after the drop
  double longestStallQueueMs = 0;  // of it, in the queue timers
  double handedOverAtS = 0;        // when the job was handed over, seconds after the drop
  double preparationMs = 0;
  bool started = false;
  const auto dropped = SteadyClock::now();
  auto lastTick = dropped;
  QTimer watch;
  watch.setTimerType(Qt::PreciseTimer);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const auto now = SteadyClock::now();
    const double gapMs = std::chrono::duration<double, std::milli>(now - lastTick).count();
    const double queueMs = static_cast<double>(preparationNs) / kNsPerMs;
    const double sinceDropS = std::chrono::duration<double>(now - dropped).count();
    preparationMs += queueMs;
    if (gapMs - kTickMs > longestStallMs) {
      longestStallMs = gapMs - kTickMs;
      longestStallAtS = sinceDropS;
      longestStallQueueMs = queueMs;
    }
    preparationNs = 0;
    lastTick = now;
    if (!started && session.Service()->JobHandedOver()) {
      started = true;
      handedOverAtS = sinceDropS;
    }
    if (started && session.Service()->Idle()) QApplication::exit(0);
  });
  watch.start(kTickMs);
  QApplication::exec();
  std::printf(
      "printing the marker: longest stall %.0f ms (%.0f ms of it in the queue timers, "
      "%.1f s after the drop; job handed over after %.1f s); %.0f ms in the queue "
      "timers in all\n",
      std::max(0.0, longestStallMs), longestStallQueueMs, longestStallAtS, handedOverAtS,
      preparationMs);
  std::printf("peak memory: %.0f MB\n",
              static_cast<double>(jetdesk::PeakResidentBytes()) / kBytesPerMegabyte);
  frame.close();
  std::error_code ignored;
  std::filesystem::remove_all(work, ignored);
  return 0;
}
