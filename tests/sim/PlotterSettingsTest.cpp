// The layout the plotter makes of a job: what the wire says, with its own head.

#include "sim/PlotterSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace jetdesk {
namespace {

// Every holder slot fitted with an HP45, the second slot 1096 steps along and the others
// where the first is; three cartridges when the paper step does not say.
PrintConfig Head() {
  PrintConfig head;
  head.nozzlesPerCartridge = kHp45Nozzles;
  head.firingSlots = kHp45FiringSlots;
  head.JetPrintHead = 3;
  head.EdStepB = 1096;
  head.JetPrintHeadOpenStatus.fill(1);
  head.JetPrintHeadValueX = {0, 29, 1096, 1125, 0, 0, 0, 0};
  head.JetPrintHeadValueY = {5, 0, -3, 0, 0, 0, 0, 0};
  return head;
}

struct LayoutCase {
  const char* name;
  WireParameters wire;
  bool laidOut;          // a layout can be made
  int32_t bytesPerRow;   // of the layout
  int32_t cartridges;    // of the layout
  const char* noteSays;  // part of the note; "" for no note
};

class LearntLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(LearntLayout, ComesFromTheWireAndTheHead) {
  const LayoutCase& c = GetParam();
  PaperSetup setup;
  std::string note;
  ASSERT_EQ(LearnLayout(Head(), c.wire, setup, note), c.laidOut) << note;
  if (*c.noteSays == '\0') {
    EXPECT_EQ(note, "");
  } else {
    EXPECT_NE(note.find(c.noteSays), std::string::npos) << note;
  }
  if (!c.laidOut) return;
  EXPECT_EQ(setup.bytesPerRow, c.bytesPerRow);
  EXPECT_EQ(setup.cartridges, c.cartridges);
  // Passes span the paper's columns and the head's reach; a frame has a slot per column
  // and margin column.
  EXPECT_EQ(setup.columns, 8 * c.bytesPerRow + 1125);
  EXPECT_EQ(setup.firingWords, kHp45FiringSlots * (setup.columns + 100));
  EXPECT_EQ(setup.cartridgeSlot[1], 1);
  EXPECT_EQ(setup.offsetB[1], 1125);
  EXPECT_EQ(setup.reverseShift[1], -3);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LearntLayout,
    testing::Values(
        LayoutCase{"TwoCartridgesFromThePaperStep",
                   {400, 400 + 80 + 1125, 2192, 6653, 1},
                   true,
                   10,
                   2,
                   ""},
        LayoutCase{"EndColumnWrappedAtSixteenBits",
                   {65000, (65000 + 800 + 1125) & 0xFFFF, 2192, 6653, 1},
                   true,
                   100,
                   2,
                   ""},
        LayoutCase{"CartridgesFromTheSettingsWhenTheStepDoesNotSay",
                   {400, 400 + 80 + 1125, 1000, 6653, 0},
                   true,
                   10,
                   3,
                   "from the settings"},
        LayoutCase{"SlotPairTheHeadDoesNotGiveIsNoted",
                   {400, 400 + 80 + 1125, 2192, 6653, 3},
                   true,
                   10,
                   2,
                   "slot pair 3"},
        LayoutCase{
            "NoColumnsNoLayout", {-1, -1, 2192, 6653, 1}, false, 0, 0, "no start and end column"},
        LayoutCase{"PassShorterThanTheHeadReaches",
                   {400, 400 + 1000, 2192, 6653, 1},
                   false,
                   0,
                   0,
                   "does not fit the head"}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return param.param.name; });

}  // namespace
}  // namespace jetdesk
