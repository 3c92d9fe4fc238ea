/*
 * Builds the setup every command shares and the pieces the commands assemble from it: the virtual
 * or USB plotter connection, exclusive use of the work folder and plotter, fault plans, a fixed
 * leader time, job and frame preparation, and a journal opened only for reading. Failures are
 * reported on stderr here and handed back as null, nullopt or false, so callers only turn them
 * into exit codes. FrameServicesFor and PrepareFrames both apply the leader time before asking the
 * document for anything.
 */
#include "JobSetup.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "link/WirebridgeTransport.h"
#include "raster/JobGeometry.h"

namespace jetdesk::cli {

// The document receives `clock`, `*glyphs` and `prompt`, which are declared before it in
// CommandSetup and so are initialised first. Reordering those members would hand the document
// objects not yet built.
CommandSetup::CommandSetup(const GlobalOptions& global)
    : options(global),
      prompt(global.answerYes),
      document(DocumentServices{clock, *glyphs, prompt}, global.configPath) {}

PlotterConnection ConnectPlotter(Clock& clock, bool useVirtual,
                                 const VirtualPlotterOptions& options,
                                 const std::filesystem::path& configPath) {
  PlotterConnection connection;
  if (useVirtual) {
    auto plotter = std::make_unique<VirtualPlotter>(clock, options);
    // The raw pointer is taken before ownership moves into `usb`. It stays valid as long as
    // `connection.usb` holds the same object.
    connection.virtualPlotter = plotter.get();
    connection.usb = std::move(plotter);
  } else {
    connection.usb = std::make_unique<WirebridgeTransport>(configPath);
  }
  return connection;
}

std::unique_ptr<ExclusiveUse> TakeExclusiveUse(const GlobalOptions& options,
                                               const std::string& workDirectory, bool useVirtual) {
  UseRequest request{workDirectory, std::nullopt};
  // Only the USB plotter is claimed by id; with the virtual plotter the request stays nullopt and
  // only the work folder is claimed.
  if (!useVirtual) request.usbPlotter = PreferredPlotterIds(options.configPath);
  auto use = std::make_unique<ExclusiveUse>(request);
  // No refusal means every claim was granted, and the returned object holds them.
  if (!use->Refusal()) return use;
  std::fprintf(stderr, "jetdesk-cli: %s\n", RefusalConsoleText(*use->Refusal()).c_str());
  return nullptr;
}

bool ParseFaults(const std::string& faults, VirtualPlotterOptions& options) {
  std::string error;
  if (ParseFaultPlan(faults, options.faults, error)) return true;
  std::fprintf(stderr, "jetdesk-cli: --faults: %s\n", error.c_str());
  return false;
}

bool ApplyLeaderTime(COrvixD4ServerDoc& document, const GlobalOptions& options) {
  if (options.leaderTime.empty()) return true;
  std::tm fixed{};
  const char* end = strptime(options.leaderTime.c_str(), "%Y-%m-%d %H:%M", &fixed);
  if (end == nullptr || *end != '\0') {
    std::fprintf(stderr, "jetdesk-cli: --leader-time: '%s' is not YYYY-MM-DD HH:MM\n",
                 options.leaderTime.c_str());
    return false;
  }
  // The parsed time is captured by value, so every later call to `localTime` yields that same
  // moment.
  document.localTime = [fixed] { return fixed; };
  return true;
}

std::unique_ptr<PreparedJob> PrepareJob(CommandSetup& setup, const std::string& file,
                                        float startCm) {
  JobPreparation prepared = setup.document.PrepareJob(file, startCm);
  // The failure is reported here. The move below then returns the null job.
  if (!prepared.job) {
    std::fprintf(stderr, "jetdesk-cli: %s: cannot be prepared for printing: %s\n", file.c_str(),
                 prepared.error.c_str());
  }
  return std::move(prepared.job);
}

std::optional<FrameServices> FrameServicesFor(CommandSetup& setup) {
  if (!ApplyLeaderTime(setup.document, setup.options)) return std::nullopt;
  return setup.document.Frames();
}

std::unique_ptr<JobFrames> PrepareFrames(CommandSetup& setup, const std::string& file,
                                         float startCm) {
  if (!ApplyLeaderTime(setup.document, setup.options)) return nullptr;
  FramesPreparation prepared = setup.document.PrepareFrames(file, startCm);
  if (!prepared.frames) {
    std::fprintf(stderr, "jetdesk-cli: %s: cannot be prepared for printing: %s\n", file.c_str(),
                 prepared.error.c_str());
  }
  return std::move(prepared.frames);
}

bool NothingToPrint(const JobGeometry& g) {
  // Less than one step in either direction means there is nothing to print. For example,
  // widthSteps 0 with lengthSteps 500 still counts as empty.
  return g.widthSteps < 1 || g.lengthSteps < 1;
}

bool VirtualPlotterOptionsFor(const GlobalOptions& options, const std::string& faults,
                              bool keepPaper, VirtualPlotterOptions& plotterOptions) {
  // Reset first, so nothing the caller's object held before leaks into the new options.
  plotterOptions = VirtualPlotterOptions{};
  plotterOptions.settings = LoadPlotterSettings(options.configPath);
  plotterOptions.keepPaper = keepPaper;
  return ParseFaults(faults, plotterOptions);
}

JobJournal OpenJournalToRead(const GlobalOptions& options) {
  std::error_code error;
  // exists() also returns false when it fails with an error, so an unreadable path likewise yields
  // the empty journal instead of an attempt to open one.
  if (!std::filesystem::exists(options.journalPath, error)) return JobJournal();
  return JobJournal::Open(options.journalPath, EpochMsNow());
}

}  // namespace jetdesk::cli
