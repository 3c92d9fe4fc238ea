#pragma once
// The set-up every command shares, made once for the command that runs, and the job
// preparation of the commands that render or print: the job loaded and rasterised in the
// document, and the plotter it goes to.

#include <memory>
#include <optional>
#include <string>

#include "Commands.h"
#include "ConsolePrompt.h"
#include "document/COrvixD4ServerDoc.h"
#include "journal/JobJournal.h"
#include "link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/GlyphSource.h"
#include "queue/ExclusiveUse.h"
#include "raster/JobFrames.h"
#include "raster/PreparedJob.h"
#include "sim/VirtualPlotter.h"

namespace jetdesk::cli {

// What the commands work with: the clock, the console prompt, the system fonts and the
// document over the configuration of the global options.
struct CommandSetup {
  GlobalOptions options;  // the options every command shares
  SystemClock clock;
  ConsolePrompt prompt;  // nobody is there to ask: every question gets the options' answer
  std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource();
  COrvixD4ServerDoc document;

  explicit CommandSetup(const GlobalOptions& global);
};

// The plotter a command prints on.
struct PlotterConnection {
  std::unique_ptr<UsbTransport> usb;         // the virtual plotter or the USB plotter
  VirtualPlotter* virtualPlotter = nullptr;  // the same object when it is the virtual one
};

// The virtual plotter with `options` when `useVirtual`, else the USB plotter with the ids
// `configPath` names.
PlotterConnection ConnectPlotter(Clock& clock, bool useVirtual,
                                 const VirtualPlotterOptions& options,
                                 const std::filesystem::path& configPath);

// Takes what a command that prints uses alone: the work folder `workDirectory` (none when
// empty) and, unless `useVirtual`, the USB plotter `options` names. Null, reported on
// stderr, when another program holds either.
std::unique_ptr<ExclusiveUse> TakeExclusiveUse(const GlobalOptions& options,
                                               const std::string& workDirectory, bool useVirtual);

// Reads `faults` ("kind=value,...") into `options`; false, reported on stderr, when they
// do not parse.
bool ParseFaults(const std::string& faults, VirtualPlotterOptions& options);

// The job of `file` from `startCm` (centimetres along the paper), prepared with the
// document's configuration; null, reported on stderr, when it cannot be prepared.
std::unique_ptr<PreparedJob> PrepareJob(CommandSetup& setup, const std::string& file,
                                        float startCm);

// What building frames needs, with the leader time of the options when one is given.
// None, reported on stderr, when that time does not parse.
std::optional<FrameServices> FrameServicesFor(CommandSetup& setup);

// The same job with its raster buffers set up, ready to build frames; null, reported on
// stderr, when it cannot be prepared.
std::unique_ptr<JobFrames> PrepareFrames(CommandSetup& setup, const std::string& file,
                                         float startCm);

// A drawing without strokes has no frames at all, not even the leader.
bool NothingToPrint(const JobGeometry& geometry);

// The virtual plotter's options: its settings read from the configuration of `options`
// (the plotter learns every job from the wire), playing `faults` ("kind=value,..."); the
// printed rows are held only when `keepPaper` (a picture is wanted). False, reported on
// stderr, when the faults do not parse.
bool VirtualPlotterOptionsFor(const GlobalOptions& options, const std::string& faults,
                              bool keepPaper, VirtualPlotterOptions& plotterOptions);

// Makes `document` print the leader time of `options` instead of the time now, when one is
// given; false, reported on stderr, when it is not "YYYY-MM-DD HH:MM".
bool ApplyLeaderTime(COrvixD4ServerDoc& document, const GlobalOptions& options);

// The journal of `options` for reading: one that records nothing when there is no file yet,
// so that reading never makes one.
JobJournal OpenJournalToRead(const GlobalOptions& options);

}  // namespace jetdesk::cli
