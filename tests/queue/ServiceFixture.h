#pragma once
// The print service on the virtual plotter and the virtual clock, over a work directory
// of its own, for the service's tests: drop plot files, run the timers until something
// happened, and compare each job's paper with what the file renders to.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "queue/EntryTexts.h"
#include "queue/QueueService.h"
#include "sim/TestPrintHost.h"
#include "sim/VirtualPlotter.h"
#include "support/FakeGlyphSource.h"
#include "support/TestSupport.h"

namespace jetdesk::test {

// Three small drawings of different lengths, so each job's paper is its own. c.plt is
// 9000 plot units long: 19 bands of 500 units hold it, 28 with the label margin.
inline const std::map<std::string, std::string> kPlots = {
    {"a.plt", "IN;PU0,0;PD4000,0,4000,1200,0,1200,0,0;"},
    {"b.plt", "IN;PU0,0;PD6000,0,6000,800,0,800,0,0;PU100,100;PD5000,700;"},
    {"c.plt", "IN;PU0,0;PD9000,0,9000,1500,0,1500,0,0;PU0,0;PD9000,1500;"},
};
// One cartridge fitted, in holder slot 0.
inline constexpr const char* kOneCartridge =
    "[CTRPARAM]\nJetPrintHead=1\n[JetPrintHeadOpenStatus]\nJetPrintHeadOpenStatus0=1\n"
    "JetPrintHeadOpenStatus1=1\n";
// Real time after which a test counts as hung.
inline constexpr std::chrono::seconds kHangLimit{120};

struct Job {
  std::string file;  // file name
  bool complete;     // every band printed and closed
  uint64_t paper;    // digest of the paper
};

struct ServiceFixture {
  test::TempDir dir;
  std::filesystem::path work = dir.path() / "work";
  VirtualClock clock;
  test::FakeGlyphSource glyphs;
  test::RecordingPrompt prompt;
  std::unique_ptr<COrvixD4ServerDoc> doc;
  std::unique_ptr<VirtualPlotter> plotter;
  std::unique_ptr<QueueService> service;
  std::mutex jobsMutex;
  std::vector<Job> jobs;  // every job that ended, in order

  // `moreConfig` is appended to the config.ini the fixture writes.
  explicit ServiceFixture(const std::string& faults = "", int printAuto = 0,
                          const std::string& moreConfig = "") {
    std::filesystem::create_directories(work);
    const auto config = dir.WriteFile(
        "config.ini", std::string(kOneCartridge) +
                          "[PRINT]\nDELETEFILE=1\nPRINTAUTO=" + std::to_string(printAuto) +
                          "\n[PATH]\nWORKPATH=" + work.string() + "\n" + moreConfig);
    doc = std::make_unique<COrvixD4ServerDoc>(DocumentServices{clock, glyphs, prompt}, config);
    doc->localTime = [] { return std::tm{}; };
    VirtualPlotterOptions options;
    options.settings = doc->config;  // the plotter is set up as the program is
    options.keepPaper = false;
    std::string error;
    EXPECT_TRUE(ParseFaultPlan(faults, options.faults, error)) << error;
    plotter = std::make_unique<VirtualPlotter>(clock, options);
    MakeService();
  }
  ~ServiceFixture() { service->TearDown(); }

  // A new service on the same document, plotter and work directory, as the next run of the
  // program would have (the old one is torn down first).
  void MakeService() {
    if (service) service->TearDown();
    service.reset();
    service = std::make_unique<QueueService>(*doc, *plotter, clock, prompt);
    service->queue.onJobEnded = [this](const std::string& path, bool complete) {
      std::lock_guard lock(jobsMutex);
      jobs.push_back(
          {std::filesystem::path(path).filename().string(), complete, plotter->PaperDigest()});
    };
  }

  std::string Drop(const std::string& name) {
    const auto path = work / name;
    std::ofstream(path) << kPlots.at(name);
    return path.string();
  }
  // What `name` prints as from `startCm`, leader included, rendered on a document of its
  // own. The leader names the file, so the copy rendered keeps the name.
  uint64_t Rendered(const std::string& name, float startCm = 0) {
    const auto folder = dir.path() / "render";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name) << kPlots.at(name);
    COrvixD4ServerDoc other(DocumentServices{clock, glyphs, prompt}, doc->configPath);
    other.localTime = doc->localTime;
    const std::unique_ptr<JobFrames> frames =
        other.PrepareFrames((folder / name).string(), startCm).frames;
    EXPECT_TRUE(frames);
    return frames ? test::RenderedDigest(*frames) : 0;
  }
  // The queue, the jobs so far and the messages, for a failure message.
  std::string Describe() {
    std::string text = "rows:";
    for (const QueueEntry& e : service->queue.Rows()) {
      text += " [" + std::string(StatusWord(e.status)) + " " +
              std::filesystem::path(e.path).filename().string() + " " + std::to_string(e.copies) +
              " " + RemarkText(e.startCm) + "]";
    }
    text += "\njobs:";
    for (const Job& job : Jobs()) text += " " + job.file + (job.complete ? "" : "(incomplete)");
    for (const std::string& message : prompt.messages) text += "\nmessage: " + message;
    const PlotterCounters c = plotter->Counters();
    text += "\nplotter: started " + std::to_string(c.jobsStarted) + " closed " +
            std::to_string(c.jobsClosed) + " ends " + std::to_string(c.endsRaised) +
            " protocol errors " + std::to_string(c.protocolErrors) + " " + c.lastProtocolError;
    return text;
  }
  std::vector<Job> Jobs() {
    std::lock_guard lock(jobsMutex);
    return jobs;
  }
  // Runs `request` on another thread while this one, the service's, runs what is posted to
  // the service (a web command), until the request has its answer; returns that answer.
  template <typename Request>
  auto Serving(Request request) {
    auto answer = std::async(std::launch::async, std::move(request));
    while (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      service->RunPosted();
      std::this_thread::yield();
    }
    return answer.get();
  }
  // Runs the service's timers until `done`. The print thread moves the virtual clock
  // (its polls and pauses), which brings the timers due; the real-time limit only stops
  // a hung test from running forever.
  bool RunUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + kHangLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      service->RunDueTimers();
      std::this_thread::yield();
    }
    return true;
  }
};

}  // namespace jetdesk::test
