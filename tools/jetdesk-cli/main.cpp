// jetdesk-cli: the headless companion of Jetdesk. Its commands and output formats are
// used by scripts; keep them stable and documented in --help.

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "platform/ProgramPaths.h"

int main(int argc, char** argv) {
  using namespace jetdesk::cli;
  CLI::App app{"jetdesk-cli: the headless companion of the Jetdesk marker plotter driver"};
  app.require_subcommand(1);
  GlobalOptions options;
  std::string configPath;
  app.add_option("--config", configPath,
                 "config.ini to use (default: config.ini beside the program)");

  std::vector<std::string> infoFiles;
  CLI::App* info = app.add_subcommand(
      "info",
      "One line per plot file: path, segments, extents (minX,minY,maxX,maxY in plot units "
      "of 0.025 mm), width and length in metres, load time in ms and load speed in MB/s");
  info->add_option("FILE", infoFiles, "plot files")->required();

  std::string dumpFile;
  CLI::App* dump = app.add_subcommand(
      "dump",
      "The drawing exactly as it is loaded for printing: a line 'extents minX minY maxX maxY', "
      "a line 'segments N', then 'x1 y1 x2 y2' per segment in order (%.9g, reads back exactly)");
  dump->add_option("FILE", dumpFile, "plot file")->required();

  CLI::App* config = app.add_subcommand("config", "Inspect the configuration");
  config->require_subcommand(1);
  CLI::App* show = config->add_subcommand(
      "show", "Every field of the configuration record, derived ones included, as NAME=value");

  CLI11_PARSE(app, argc, argv);
  options.configPath =
      configPath.empty() ? jetdesk::DefaultConfigPath() : std::filesystem::path(configPath);
  if (info->parsed()) return RunInfo(options, infoFiles);
  if (dump->parsed()) return RunDump(options, dumpFile);
  if (show->parsed()) return RunConfigShow(options);
  return 2;
}
