#pragma once
// The virtual plotter's own settings and the paper layout it makes of a job from them and
// from what the job sends. Like a controller's firmware it holds its head: which nozzle
// columns are fitted, where each sits, the reverse-pass corrections, the head type with
// its nozzles and firing slots, and how far the paper moves for one cartridge's band. It
// reads them from a config.ini like the program's own. Everything about a job comes over
// the wire: the parameter commands before the job start, the job start and the frames.

#include <cstdint>
#include <filesystem>
#include <string>

#include "config/PrintConfig.h"
#include "sim/PaperModel.h"

namespace jetdesk {

// The plotter's settings from the config.ini at `iniPath` (defaults for what it lacks). Of
// the record the plotter reads only its head: Print_Line (nozzles and firing slots), the
// fitted columns, their offsets and reverse corrections, EdStepB and, when a job's paper
// step does not tell its cartridges, JetPrintHead.
PrintConfig LoadPlotterSettings(const std::filesystem::path& iniPath);

// What the parameter commands and the job start told the controller. As in a controller's
// registers, a value a job does not send stays as the last job left it.
struct WireParameters {
  int32_t startColumn = -1;   // command 1: first step column of a pass, steps; -1: never sent
  int32_t endColumn = -1;     // command 3: start column plus the columns of a pass, steps
                              // (16 bits); -1: never sent
  int32_t paperStep = -1;     // command 7: paper advance per frame pass, motor steps; -1: never
  int32_t resolution = -1;    // command 9: carriage steps per metre; -1: never sent
  uint8_t cartridgeMode = 0;  // command 11, value b: slot pair of one or two cartridges
};

// The paper layout of a job: the columns of a pass (end column minus start column) and the
// cartridges (paper step over EdStepB) from the wire; nozzles, firing slots, holder slots
// and offsets from `settings`. `note` says what had to be taken from the settings instead
// of the wire (empty when nothing). False, with `note` saying why, when no layout can be
// made: the job never sent its columns, or they do not fit the head.
bool LearnLayout(const PrintConfig& settings, const WireParameters& wire, PaperSetup& setup,
                 std::string& note);

}  // namespace jetdesk
