#pragma once
// The commands of jetdesk-cli. Each returns the process exit status and writes its
// errors to stderr.

#include <filesystem>
#include <string>
#include <vector>

namespace jetdesk::cli {

// Exit statuses, the same for the same kind of error in every command.
inline constexpr int kExitOk = 0;
// The work was tried and did not succeed: a job not completed, no plotter, a frame or a
// picture that could not be made.
inline constexpr int kExitFailed = 1;
// Nothing was tried: bad arguments, a configuration or plot file that cannot be read or is
// refused, an output that cannot be written, a work folder or USB plotter that another
// program uses.
inline constexpr int kExitBadInput = 2;
// serve --exit-when-idle ended with entries left held, not printed.
inline constexpr int kExitSomeHeld = 3;

// Options every command shares.
struct GlobalOptions {
  std::filesystem::path configPath;   // config.ini to use (the virtual plotter's settings too)
  std::filesystem::path journalPath;  // the job journal (journal.sqlite) to read and write
  std::string leaderTime;             // "YYYY-MM-DD HH:MM" printed on the leader; empty: now
  bool answerYes = false;             // answer Yes to the questions a job asks, not No
};

// What `info` is asked to do.
struct InfoOptions {
  std::vector<std::string> files;  // plot files
  bool cost = false;               // add each file's paper, ink and time estimate
  float startCm = 0;               // start position for the estimate, centimetres
};

// What `history` is asked to do.
struct HistoryOptions {
  std::string since;        // "YYYY-MM-DD" (local midnight) or "YYYY-MM-DD HH:MM"; empty: all
  std::string filePattern;  // glob on the file name; empty: every file
  int32_t limit = 100;      // most jobs listed
  bool json = false;        // one JSON array instead of a table
  bool perDay = false;      // totals per local day instead of one line per job
};

// What `reprint` is asked to do.
struct ReprintOptions {
  int64_t id = 0;  // the journal's number of the job
};

// What `render` is asked to do.
struct RenderOptions {
  std::string file;       // plot file
  std::string output;     // PNG to write
  float startCm = 0;      // start position along the paper, centimetres
  bool leader = false;    // put the leader's passes in front of the job
  bool noOutput = false;  // do all the work but write no picture
};

// What `frames` is asked to do.
struct FramesOptions {
  std::string file;                 // plot file
  std::filesystem::path outputDir;  // folder for one file per frame
  float startCm = 0;                // start position along the paper, centimetres
};

// What `print` is asked to do.
struct PrintOptions {
  std::string file;             // plot file
  float startCm = 0;            // start position along the paper, centimetres
  bool virtualPlotter = false;  // print on the virtual plotter instead of the USB plotter
  std::string paper;            // PNG of the virtual plotter's paper, when given
  std::string faults;           // faults the virtual plotter plays, "kind=value,..."
};

// What `emulate` is asked to do.
struct EmulateOptions {
  std::string paper;                // PNG of the last job's paper, when given
  std::string paperDirectory;       // folder for every job's paper (job-N.png), when given
  std::string faults;               // faults the virtual plotter plays, "kind=value,..."
  std::vector<std::string> usbIds;  // "vvvv:pppp" of each virtual plotter plugged, in order;
                                    // empty: one with the built-in ids
  bool decoys = false;  // also plug a device of another shape and a silent one of the plotter's
  std::vector<std::string> command;  // the program and its arguments
};

// What `devices` is asked to do.
struct DevicesOptions {
  bool save = false;  // write the ids of the one plotter found into config.ini
};

// What `serve` is asked to do.
struct ServeOptions {
  bool virtualPlotter = false;  // print on the virtual plotter instead of the USB plotter
  std::string paperDirectory;   // folder for each job's virtual paper, when given
  std::string faults;           // faults the virtual plotter plays, "kind=value,..."
  std::string workDirectory;    // work directory instead of the configured one
  bool holdExisting = false;    // files present at start enter the queue held
  bool exitWhenIdle = false;    // end once nothing waits or prints
};

// What `web-token` is asked to do.
struct WebTokenOptions {
  bool renew = false;  // make a new token in place of the old one
};

struct CommandSetup;

// One summary line per plot file; with --cost, its paper, ink and time estimate.
int RunInfo(CommandSetup& setup, const InfoOptions& info);
// The jobs of the journal, newest first, or their totals per day.
int RunHistory(CommandSetup& setup, const HistoryOptions& history);
// Puts a job of the journal back into the work directory (from the archive when its file
// is gone) so that it prints again.
int RunReprint(CommandSetup& setup, const ReprintOptions& reprint);
// Every stroke of one plot file as the reader leaves it.
int RunDump(CommandSetup& setup, const std::string& file);
// The job as printed, as a 1-bit picture of its nozzle rows.
int RunRender(CommandSetup& setup, const RenderOptions& render);
// Every frame of the job as raw little-endian 16-bit words.
int RunFrames(CommandSetup& setup, const FramesOptions& frames);
// One whole job through the print thread; 0 only when it completed.
int RunPrint(CommandSetup& setup, const PrintOptions& print);
// `command` run with the virtual plotter as its USB device, every job it prints one paper;
// its exit status.
int RunEmulate(CommandSetup& setup, const EmulateOptions& emulate);
// Every USB device with its ids, shape, presence answer and access; with --save the one
// plotter's ids go into config.ini. 0 when a plotter answered (and was saved).
int RunDevices(CommandSetup& setup, const DevicesOptions& devices);
// The headless print service over the work directory; 0 when it ended cleanly,
// kExitSomeHeld when --exit-when-idle ended it with entries left held, kExitBadInput when
// another program serves the folder or uses the USB plotter.
int RunServe(CommandSetup& setup, const ServeOptions& serve);
// Every field of the configuration record, NAME=value.
int RunConfigShow(CommandSetup& setup);
// Prints the web page's token, made first when there is none (or a new one with --new).
int RunWebToken(const WebTokenOptions& webToken);

}  // namespace jetdesk::cli
