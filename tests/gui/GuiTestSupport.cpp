#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenu>
#include <QThread>
#include <chrono>
#include <fstream>
#include <map>

#include "queue/EntryTexts.h"
#include "queueview/CFileView.h"
#include "shell/CMainFrame.h"

namespace jetdesk::guitest {
namespace {

// How long Eventually lets events run at most, real ms.
constexpr int kEventuallyGuardMs = 20000;
// Guard against a print thread that never reaches the awaited point, real ms.
constexpr auto kHoldGuard = std::chrono::seconds(20);
// How often a held print thread looks at quit, real ms.
constexpr auto kHoldPoll = std::chrono::milliseconds(2);

// Timed scans within which a new file must have started.
constexpr int kScansToStart = 5;
// A marker of four strokes, a 10 cm square.
constexpr const char* kSmallPlot = "IN;SP1;PU0,0;PD4000,0,4000,4000,0,4000,0,0;PU;SP0;";

}  // namespace

int32_t WireTap::ReadData(int32_t pipe, uint8_t* buffer, int32_t length, int32_t timeoutMs) {
  return plotter_.ReadData(pipe, buffer, length, timeoutMs);
}

int32_t WireTap::WriteData(int32_t pipe, const uint8_t* buffer, int32_t length, int32_t timeoutMs) {
  if (pipe == kCommandPipe && length == kPlotterCommandBytes) {
    std::lock_guard lock(mutex_);
    // A command packet: two zero bytes, the code, then the arguments.
    commands_.push_back(SentCommand{buffer[2], buffer[3]});
  }
  if (pipe == holdPipe) {
    std::unique_lock lock(mutex_);
    holding_ = true;
    const auto ended = [this, pipe] {
      const std::atomic<bool>* quitFlag = quit.load();
      return holdPipe != pipe || (quitFlag != nullptr && quitFlag->load());
    };
    // The print thread waits here, looking at quit now and then; the tests never wait.
    const auto guard = std::chrono::steady_clock::now() + kHoldGuard;
    while (!ended() && std::chrono::steady_clock::now() < guard) {
      released_.wait_for(lock, kHoldPoll);
    }
    holding_ = false;
  }
  return plotter_.WriteData(pipe, buffer, length, timeoutMs);
}

int32_t WireTap::VenderScanOrPrint(int32_t ignored, int32_t announcedLength) {
  return plotter_.VenderScanOrPrint(ignored, announcedLength);
}

int32_t WireTap::VenderRead(uint8_t* value) {
  return plotter_.VenderRead(value);
}

std::vector<SentCommand> WireTap::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

void WireTap::Release() {
  {
    std::lock_guard lock(mutex_);
    holdPipe = kNoPipe;
  }
  released_.notify_all();
}

SessionFixture::SessionFixture(const std::vector<std::string>& printSettings) {
  folder = std::filesystem::temp_directory_path() /
           ("jetdesk-gui-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
  work = folder / "work";
  std::filesystem::create_directories(work);
  // Files are neither printed on their own nor deleted, and no name is shown, unless the
  // test says otherwise.
  std::map<std::string, std::string> settings = {{"PRINTAUTO", "0"}, {"DELETEFILE", "0"}};
  for (const std::string& setting : printSettings) {
    const size_t equals = setting.find('=');
    settings[setting.substr(0, equals)] = setting.substr(equals + 1);
  }
  std::ifstream sample(std::filesystem::path(JETDESK_SOURCE_DIR) / "samples" / "config.ini");
  std::ofstream config(folder / "config.ini");
  std::string line;
  while (std::getline(sample, line)) {
    const std::string key = line.substr(0, line.find('='));
    if (key == "USERNAME" || settings.count(key) != 0) continue;
    config << line << "\n";
    if (line == "[PRINT]") {
      for (const auto& [name, value] : settings) config << name << "=" << value << "\n";
    }
  }
}

SessionFixture::~SessionFixture() {
  if (tap != nullptr) tap->Release();
  session.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string SessionFixture::AddPlotFile(const std::string& name) const {
  const std::filesystem::path path = work / name;
  std::ofstream(path) << kSmallPlot;
  return path.string();
}

bool SessionFixture::Start() {
  // Windows of tests run side by side: none takes the web page's fixed port.
  std::ofstream(folder / "config.ini", std::ios::app) << "[WEB]\nLISTEN=" << webListen << "\n";
  StartOptions options;
  options.webTokenPath = WebTokenPath();
  options.configPath = folder / "config.ini";
  options.virtualPlotter = true;
  options.faults = faults;
  options.workDirectory = work.string();
  options.journalPath = journal;
  // A test never shows anything on the desktop it runs on.
  options.notify = notify ? notify : [](const DesktopNotification&, std::string&) { return true; };
  options.clock = &clock;
  options.runTimers = false;
  options.wrapPlotter = [this](VirtualPlotter& plotter) {
    auto wire = std::make_unique<WireTap>(plotter);
    tap = wire.get();
    return wire;
  };
  session = std::make_unique<JetdeskSession>(options);
  std::string error;
  if (!session->Start(error)) {
    qWarning("session did not start: %s", error.c_str());
    return false;
  }
  tap->quit = &session->Service()->run.quit;
  return true;
}

void SessionFixture::RunTimersAfter(uint64_t ms) {
  clock.SleepMs(static_cast<uint32_t>(ms));
  session->Frame()->RunQueueTimers();
}

bool SessionFixture::StartHeldJob(const std::string& name) {
  tap->holdPipe = kRasterPipe;
  AddPlotFile(name);
  // A new file starts once it has settled, after a few timed scans.
  for (int scan = 0; scan < kScansToStart; ++scan) {
    RunTimersAfter(kScanIntervalMs);
    // Chosen: its job is prepared in the background and handed over by the window's timers.
    if (session->Service()->queue.Preparing() || session->Service()->JobHandedOver()) {
      return Eventually([this] {
        session->Frame()->RunQueueTimers();
        return tap->Holding();
      });
    }
  }
  return false;
}

void SessionFixture::DeliverQueued() {
  QCoreApplication::processEvents();
}

bool SessionFixture::Eventually(const std::function<bool()>& done) {
  // A guard against a hang, not a pause: the loop looks again as soon as events are done.
  const QDeadlineTimer guard(kEventuallyGuardMs);
  while (!done()) {
    if (guard.hasExpired()) return false;
    QCoreApplication::processEvents();
    QThread::yieldCurrentThread();
  }
  return true;
}

std::string StatusOfRow(JetdeskSession& session, int row) {
  const std::vector<QueueEntry> rows = session.Service()->queue.Rows();
  if (row < 0 || row >= static_cast<int>(rows.size())) return {};
  return std::string(StatusText(rows[static_cast<size_t>(row)].status));
}

}  // namespace jetdesk::guitest
