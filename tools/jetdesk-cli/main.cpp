// jetdesk-cli: the headless companion of Jetdesk. Its commands and output formats are
// used by scripts; keep them stable and documented in --help.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <functional>

#include "ArgumentChecks.h"
#include "Commands.h"
#include "JobSetup.h"
#include "journal/JournalPath.h"
#include "platform/ProgramPaths.h"

// Builds one CLI11 subcommand per command, parses the command line, resolves the config and
// journal paths, then runs the one subcommand that was parsed and returns its exit status.
// Anything wrong before a command runs ends with kExitBadInput: a parse error, a config file
// ConfigFileUsable refuses, or an argument check that fails. Help and version end with kExitOk.
int main(int argc, char** argv) {
  using namespace jetdesk::cli;
  CLI::App app{"jetdesk-cli: the headless companion of the Jetdesk marker plotter driver"};
  // Exactly one subcommand must be given. With none, or with two, parse throws, so the dispatch
  // loop below finds at most one parsed entry.
  app.require_subcommand(1);
  // Filled in two stages: the flags are bound to its fields during parse, and configPath and
  // journalPath are set only after parse succeeds.
  GlobalOptions options;
  // One check for every --start-cm: a position is a finite number of centimetres, 0 or more.
  const CLI::Validator startPosition([](std::string& text) { return StartPositionError(text); },
                                     "CM");
  // Kept as a raw string so that empty means "not given". That lets the default path replace it
  // after parse, and lets ConfigFileUsable learn whether the user named the file.
  std::string configPath;
  app.add_option("--config", configPath,
                 "config.ini to use (default: config.ini beside the program)");
  // Bound straight into options, so any subcommand's CommandSetup sees the answer policy without
  // further copying.
  app.add_flag("--yes", options.answerYes,
               "answer Yes to the questions a job asks (whether to keep retrying a frame the "
               "plotter keeps receiving damaged); without it every question is answered No");
  // Kept as text here and checked by the commands themselves. RunServe, for example, returns
  // kExitBadInput when ApplyLeaderTime refuses it.
  app.add_option("--leader-time", options.leaderTime,
                 "time printed on the leader, \"YYYY-MM-DD HH:MM\" (default: now); a fixed "
                 "time makes the paper of a print and its render comparable");

  // Empty means not given: after parse it becomes DefaultJournalPath(), otherwise the path as
  // typed.
  std::string journalPath;
  app.add_option("--journal", journalPath,
                 "job journal to read and write (default: $XDG_DATA_HOME/jetdesk/journal.sqlite, "
                 "~/.local/share/jetdesk/journal.sqlite when unset)");

  // Each subcommand writes into its own options struct. Only the struct of the parsed subcommand
  // is read, through the lambdas in the commands table.
  InfoOptions infoOptions;
  CLI::App* info = app.add_subcommand(
      "info",
      "One line per plot file: path, segments, extents as read (minX,minY,maxX,maxY in plot "
      "units of 0.025 mm), width and length in metres as the queue's size column shows them "
      "(width across the roll, length along the paper, without the scale corrections), load "
      "time in ms and load speed in MB/s");
  // required(): a missing FILE is a CLI::ParseError, so it exits with kExitBadInput before any
  // set-up.
  info->add_option("FILE", infoOptions.files, "plot files")->required();
  info->add_flag("--cost", infoOptions.cost,
                 "then a line per file: 'cost FILE paper=M bands=N dots=C1,C2,C3,C4 "
                 "time=S (measured|paced)': paper in metres, the dots each cartridge fires "
                 "(ink), and the printing time in seconds from the plotter's measured pace in "
                 "the journal, or from the transfer's pacing when the journal has none");
  // The shared startPosition validator runs during parse. A rejected value ends the program
  // through the ParseError path, not inside RunInfo.
  info->add_option("--start-cm", infoOptions.startCm, "start position for --cost, centimetres")
      ->check(startPosition);

  // dump takes a single path, so a plain string is enough, passed to RunDump unchanged.
  std::string dumpFile;
  CLI::App* dump = app.add_subcommand(
      "dump",
      "The drawing exactly as it is loaded for printing: a line 'extents minX minY maxX maxY', "
      "a line 'segments N', then 'x1 y1 x2 y2' per segment in order (%.9g, reads back exactly)");
  dump->add_option("FILE", dumpFile, "plot file")->required();

  // render's -o is optional here. The rule "either -o or --no-output" is checked in the commands
  // table, because CLI11 has no option rule in use here that expresses that pair.
  RenderOptions render;
  CLI::App* renderCommand = app.add_subcommand(
      "render",
      "The job exactly as it would be printed (placed, cut into bands, every band rasterised "
      "into its nozzle rows) as a 1-bit PNG: the rows of band 0, then band 1, ..., one pixel "
      "per carriage step and nozzle row, black = ink. Prints the geometry used, the time taken "
      "and the peak memory");
  renderCommand->add_option("FILE", render.file, "plot file")->required();
  renderCommand->add_option("-o,--output", render.output, "PNG file to write");
  renderCommand
      ->add_option("--start-cm", render.startCm, "start position along the paper, centimetres")
      ->check(startPosition);
  renderCommand->add_flag("--leader", render.leader,
                          "put the leader frame's passes in front of the job, as printed");
  renderCommand->add_flag("--no-output", render.noOutput,
                          "do all the work but write no picture (for benchmarks)");

  // framesDir is parsed apart from frames and copied into frames.outputDir only when the command
  // runs.
  FramesOptions frames;
  std::string framesDir;
  CLI::App* framesCommand = app.add_subcommand(
      "frames",
      "Every frame built for the job (the leader first, then one per bandsPerFrame bands) as "
      "raw little-endian 16-bit words, one file a frame named by its number (00000, 00001, ...)");
  framesCommand->add_option("FILE", frames.file, "plot file")->required();
  framesCommand->add_option("-o,--output", framesDir, "folder for the frame files")->required();
  framesCommand
      ->add_option("--start-cm", frames.startCm, "start position along the paper, centimetres")
      ->check(startPosition);

  // print.paper is checked before the job starts (see the table), since the picture is written
  // only after the whole job.
  PrintOptions print;
  CLI::App* printCommand = app.add_subcommand(
      "print",
      "One whole job through the print thread: on the USB plotter, or with --virtual-plotter "
      "on the virtual one. Shows a progress bar on a terminal and ends with a summary line "
      "(frames, bytes sent, compression ratio, resends, time); exit status 0 only when the "
      "job completed, 2 when another program uses the USB plotter");
  printCommand->add_option("FILE", print.file, "plot file")->required();
  printCommand
      ->add_option("--start-cm", print.startCm, "start position along the paper, centimetres")
      ->check(startPosition);
  printCommand->add_flag("--virtual-plotter", print.virtualPlotter,
                         "print on the virtual plotter instead of the USB plotter");
  printCommand->add_option("--paper", print.paper, "write the virtual plotter's paper to this PNG");
  printCommand->add_option(
      "--faults", print.faults,
      "faults the virtual plotter plays, comma-separated: corrupt=N (frame transfers damaged "
      "in its memory), wire=N (damaged on the wire), corrupt-rate=P, notready=P, unplug=S@F, "
      "pause=F, end=F (after frame F of the first job), slow=MS (per raster packet), seed=N");

  EmulateOptions emulate;
  CLI::App* emulateCommand = app.add_subcommand(
      "emulate",
      "Runs COMMAND with the virtual plotter as its USB device (through umockdev: libwirebridge "
      "and libusb in COMMAND reach it over usbdevfs) and exits with COMMAND's status. Like a "
      "real plotter it takes its head from its settings (the --config file) and learns every "
      "job from the wire, so COMMAND may print any number of jobs: one line each on stderr "
      "(frames, resends, whether it closed through the end-of-job exchange), and each its "
      "paper. Needs umockdev installed");
  // `emulate --config PATH` names the plotter's settings where the command is given.
  emulateCommand->fallthrough();
  // The option pointer is kept so that --paper-dir can be declared mutually exclusive with --paper
  // just below. Giving both is a parse error.
  CLI::Option* emulatePaper = emulateCommand->add_option(
      "--paper", emulate.paper, "write the paper of the last job COMMAND prints to this PNG");
  emulateCommand
      ->add_option("--paper-dir", emulate.paperDirectory,
                   "write every job's paper there, numbered in order: job-1.png, job-2.png, ...")
      ->excludes(emulatePaper);
  emulateCommand->add_option("--faults", emulate.faults,
                             "faults the virtual plotter plays, as for print --faults; unplug "
                             "pulls the device out of the emulated bus and plugs it back");
  emulateCommand
      ->add_option("--usb-ids", emulate.usbIds,
                   "plug a virtual plotter with these USB ids, VVVV:PPPP in hexadecimal "
                   "(default 1209:4a44); given again, one more plotter each, plugged in that "
                   "order and sharing the settings (papers and faults are the first one's); "
                   "none on its own plugs no plotter at all (only the decoys, if asked)")
      // One value each time: a "--" after it ends the options, not only this one's values.
      ->allow_extra_args(false);
  emulateCommand->add_flag("--decoy", emulate.decoys,
                           "also plug, ahead of the plotters, a device of another shape "
                           "(1209:0001) and one of the plotter's shape that never answers "
                           "(1209:0002); at the end a line each says what was asked of them");
  // Required: emulate with no program after -- fails at parse time.
  emulateCommand->add_option("COMMAND", emulate.command, "program and arguments, after --")
      ->required();

  // serve's options all go into ServeOptions. RunServe reads workDirectory, paperDirectory,
  // faults, holdExisting, exitWhenIdle and virtualPlotter from it.
  ServeOptions serve;
  CLI::App* serveCommand = app.add_subcommand(
      "serve",
      "The print service without a screen: queues the plot files of the work directory "
      "(WORKPATH), prints them in order with their copies and start positions, and retires "
      "them. One line per change of an entry's status: 'DATE TIME FILE OLD -> NEW "
      "copies=N' ((new) and (removed) for entries added and taken away). SIGINT or SIGTERM "
      "end it, the running job aborted and its file kept. Refused with exit status 2 when "
      "another program (serve, Jetdesk) serves the same work folder, on this machine or, "
      "through the lock file .jetdesk.lock, on another, or uses the same USB plotter");
  serveCommand->add_flag("--virtual-plotter", serve.virtualPlotter,
                         "print on the virtual plotter instead of the USB plotter");
  serveCommand->add_option("--paper-dir", serve.paperDirectory,
                           "write each job's virtual paper there as FILE-COPY.png");
  serveCommand->add_option("--faults", serve.faults,
                           "faults the virtual plotter plays, as for print --faults");
  // An empty workDirectory leaves the configured WORKPATH in place. RunServe overwrites WORKPATH
  // only when this is set.
  serveCommand->add_option("--work-dir", serve.workDirectory,
                           "watch this folder instead of the configured WORKPATH");
  serveCommand->add_flag("--hold-existing", serve.holdExisting,
                         "with PRINTAUTO 1, files present at start enter the queue held");
  // Exit status 3 is kExitSomeHeld. RunServe returns it only when the loop ended because it was
  // idle and queue rows remained.
  serveCommand->add_flag("--exit-when-idle", serve.exitWhenIdle,
                         "end once nothing waits or prints, as a scan after the last job "
                         "confirms; exit status 0 when everything printed, 3 when entries "
                         "were left held");

  // devices has a single flag, --save. Its refusal rules live in RunDevices.
  DevicesOptions devices;
  CLI::App* devicesCommand = app.add_subcommand(
      "devices",
      "Every USB device, one line each: 'BUS:DEV VVVV:PPPP shape=... presence=... access=...'. "
      "shape=plotter for interface 0 vendor-specific with the plotter's four pipes, else what "
      "interface 0 is; presence=yes when it answered the presence request with '!', no when it "
      "did not, - when not asked (another shape, or no access); access=yes when this user may "
      "open it. Then a line saying which plotter would be used. Exit status 0 when a plotter "
      "answered, 1 when none did");
  devicesCommand->add_flag("--save", devices.save,
                           "write the ids of the one plotter found into config.ini ([USB] "
                           "VENDORID, PRODUCTID); refused when none or more than one answered");

  HistoryOptions history;
  CLI::App* historyCommand = app.add_subcommand(
      "history",
      "The jobs of the journal, newest first, one line each: 'ID START END RESULT "
      "BANDS/TOTAL PAPER_M COPIES START_CM FILE' (END '-' while running), or with --json one "
      "array of objects; with --per-day the totals of each local day: 'DAY jobs=N paper=M "
      "dots=C1,C2,C3,C4'");
  historyCommand->add_option("--since", history.since,
                             "jobs started at or after \"YYYY-MM-DD\" or \"YYYY-MM-DD HH:MM\" "
                             "(local time)");
  historyCommand->add_option("--file", history.filePattern,
                             "only files whose name matches this pattern (*, ?, [...]; any case)");
  // CLI::PositiveNumber rejects 0 and negative values at parse time. The default of 100 is applied
  // elsewhere when --limit is absent.
  historyCommand->add_option("--limit", history.limit, "most jobs listed (default 100)")
      ->check(CLI::PositiveNumber);
  historyCommand->add_flag("--json", history.json, "one JSON array instead of the table");
  historyCommand->add_flag("--per-day", history.perDay, "totals per local day");

  ReprintOptions reprint;
  CLI::App* reprintCommand = app.add_subcommand(
      "reprint",
      "Prints a job of the journal again: its file is copied into the work directory "
      "(renamed _N when the name is taken), from the archive folder when it was deleted, and "
      "the print service queues it at its next scan");
  // The journal ID must be positive. A 0 or a non-number is a parse error, not a failed lookup.
  reprintCommand->add_option("ID", reprint.id, "the job's number, as history lists it")
      ->required()
      ->check(CLI::PositiveNumber);

  // --new maps to renew. RunWebToken then calls RenewWebToken instead of WebTokenAt, and both
  // return no token when the file cannot be written.
  WebTokenOptions webToken;
  CLI::App* webTokenCommand = app.add_subcommand(
      "web-token",
      "Prints the token the web page and its API ask for before any change (and for any read "
      "from another computer): 'Authorization: Bearer TOKEN'. Made at first use from the "
      "system's random source and kept in $XDG_CONFIG_HOME/jetdesk/web-token (~/.config when "
      "unset), which only the user may read");
  webTokenCommand->add_flag("--new", webToken.renew,
                            "make a new token; the old one is refused from then on");

  // config only groups subcommands and is not in the dispatch table. require_subcommand(1) makes
  // "config" alone a parse error, and show is the entry that gets dispatched.
  CLI::App* config = app.add_subcommand("config", "Inspect the configuration");
  config->require_subcommand(1);
  CLI::App* show = config->add_subcommand(
      "show", "Every field of the configuration record, derived ones included, as NAME=value");

  try {
    // On success the bound variables hold the values. On any failure CLI11 throws before those
    // variables are used.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and version end well; every mistake on the command line ends the same way.
    return app.exit(error) == 0 ? kExitOk : kExitBadInput;
  }
  // Defaults are resolved only after parse. This keeps "--config given as empty" the same as "not
  // given".
  options.configPath =
      configPath.empty() ? jetdesk::DefaultConfigPath() : std::filesystem::path(configPath);
  options.journalPath =
      journalPath.empty() ? jetdesk::DefaultJournalPath() : std::filesystem::path(journalPath);
  // Checked once for every command before dispatch. The second argument is true only when --config
  // was given, so the check can tell a named file from the default one.
  if (!ConfigFileUsable(options.configPath, !configPath.empty())) return kExitBadInput;

  // Each command: the checks of its arguments that need no set-up, then its run.
  struct Command {
    CLI::App* app;                          // its subcommand
    std::function<bool()> argumentsUsable;  // false, reported on stderr, ends it at once
    std::function<int(CommandSetup&)> run;  // the work; the exit status
  };
  // Used by commands whose arguments need no check beyond what parse already did.
  const auto always = [] { return true; };
  // Each lambda captures its options by reference, so it sees the values parse wrote. Because only
  // one subcommand can be parsed, at most one row ever runs.
  const Command commands[] = {
      {info, always, [&](CommandSetup& setup) { return RunInfo(setup, infoOptions); }},
      {historyCommand, always, [&](CommandSetup& setup) { return RunHistory(setup, history); }},
      {reprintCommand, always, [&](CommandSetup& setup) { return RunReprint(setup, reprint); }},
      {dump, always, [&](CommandSetup& setup) { return RunDump(setup, dumpFile); }},
      {renderCommand,
       [&] {
         // Example: "render plan.plt" with neither -o nor --no-output prints this message and
         // exits with kExitBadInput before CommandSetup is built.
         if (render.output.empty() && !render.noOutput) {
           std::fprintf(stderr, "jetdesk-cli: render needs -o OUT.png or --no-output\n");
           return false;
         }
         // With --no-output any -o path is not checked at all. Otherwise OutputWritable gets the
         // option name as written, for its message.
         return render.noOutput || OutputWritable(render.output, "-o");
       },
       [&](CommandSetup& setup) { return RunRender(setup, render); }},
      {framesCommand, always,
       [&](CommandSetup& setup) {
         // Copied here instead of binding -o to frames.outputDir directly. The copy happens only
         // when frames is the command that runs.
         frames.outputDir = framesDir;
         return RunFrames(setup, frames);
       }},
      // The paper is written after the whole job; a path it cannot go to is said before.
      {printCommand, [&] { return print.paper.empty() || OutputWritable(print.paper, "--paper"); },
       [&](CommandSetup& setup) { return RunPrint(setup, print); }},
      {emulateCommand,
       [&] { return emulate.paper.empty() || OutputWritable(emulate.paper, "--paper"); },
       [&](CommandSetup& setup) { return RunEmulate(setup, emulate); }},
      {serveCommand, always, [&](CommandSetup& setup) { return RunServe(setup, serve); }},
      {devicesCommand, always, [&](CommandSetup& setup) { return RunDevices(setup, devices); }},
      {show, always, [](CommandSetup& setup) { return RunConfigShow(setup); }},
      {webTokenCommand, always, [&](CommandSetup&) { return RunWebToken(webToken); }},
  };
  // Rows are tried in table order. The first parsed one is checked, then given a fresh
  // CommandSetup, and its run's return value becomes the exit status.
  for (const Command& command : commands) {
    if (!command.app->parsed()) continue;
    // The argument checks run before CommandSetup exists, so a refused path costs no set-up work.
    if (!command.argumentsUsable()) return kExitBadInput;
    // Built from the resolved options only here, so each command starts from the same global
    // state.
    CommandSetup setup(options);
    return command.run(setup);
  }
  // Reached only if no row matched a parsed subcommand, which require_subcommand(1) leaves no room
  // for. It still ends as bad input.
  return kExitBadInput;
}
