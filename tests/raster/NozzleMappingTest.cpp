#include "raster/NozzleMapping.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "support/TestSupport.h"

namespace jetdesk {
namespace {

using test::RecordingPrompt;
using Words = std::map<int64_t, uint16_t>;

constexpr int32_t kHpNozzles = 150;
constexpr int32_t kHpSlots = 154;

// An HP45 configuration with `cartridges` cartridges and the given entries of
// JetPrintHeadOpenStatus set to 1.
PrintConfig MakeConfig(int cartridges, const std::vector<int>& fittedEntries) {
  PrintConfig config;
  config.JetPrintHead = static_cast<uint8_t>(cartridges);
  config.nozzlesPerCartridge = kHpNozzles;
  config.firingSlots = kHpSlots;
  for (int entry : fittedEntries) config.JetPrintHeadOpenStatus[static_cast<size_t>(entry)] = 1;
  return config;
}

// The offsets and corrections of one holder slot.
void SetSlot(PrintConfig& config, int slot, int32_t offA, int32_t offB, int32_t correction) {
  config.JetPrintHeadValueX[static_cast<size_t>(2 * slot)] = offA;
  config.JetPrintHeadValueX[static_cast<size_t>(2 * slot + 1)] = offB;
  config.JetPrintHeadValueY[static_cast<size_t>(2 * slot)] = correction;
}

// A raster engine with blank rows for `config`, laid out as the rasteriser would for
// rows of `bytesPerRow` bytes and `columns` step columns. The firing buffer starts
// full of ones so that a mapping that fails to clear it shows, and holds one spare
// step column past firingWords so that a dot written beyond the pass shows too.
struct Bench {
  JobGeometry geometry;
  JobPlan plan;
  RasterEngine engine;
  bool reverse = false;  // map the rows as a right-to-left pass

  Bench(const PrintConfig& config, int32_t bytesPerRow, int32_t columns) {
    geometry.bytesPerRow = bytesPerRow;
    geometry.columns = columns;
    geometry.firingSlots = config.firingSlots;
    geometry.columnsPlusMargin = columns + kColumnMargin;
    geometry.firingWords = config.firingSlots * geometry.columnsPlusMargin;
    engine.geometry = &geometry;
    engine.plan = &plan;
    engine.rowCount = config.JetPrintHead * config.nozzlesPerCartridge;
    engine.rows.assign(static_cast<size_t>(engine.rowCount * bytesPerRow), 0);
    engine.firing.assign(static_cast<size_t>(geometry.firingWords + config.firingSlots), 0xFFFF);
  }

  // Plans the job for `config` as it stands now and maps the rows into the firing buffer.
  void Map(const PrintConfig& config, UserPrompt& prompt) {
    plan = PlanJob(config);
    MapToFiring(engine, config, prompt, reverse);
  }

  void SetPixel(int32_t row, int32_t x) {
    engine.Row(row)[x / 8] |= static_cast<uint8_t>(1u << (x % 8));
  }

  // The non-zero words of the firing buffer by index.
  Words Fired() const {
    Words words;
    for (size_t i = 0; i < engine.firing.size(); ++i) {
      if (engine.firing[i] != 0) words[static_cast<int64_t>(i)] = engine.firing[i];
    }
    return words;
  }
};

// Word index of firing slot `slot` in step column `column` with HP45 heads.
int64_t WordAt(int slot, int64_t column) {
  return slot + column * kHpSlots;
}

int SlotA(int nozzle) {
  return kFiringSlotA[static_cast<size_t>(nozzle)];
}
int SlotB(int nozzle) {
  return kFiringSlotB[static_cast<size_t>(nozzle)];
}

// --- Firing tables -------------------------------------------------------------------

struct TableCase {
  const char* name;
  const std::array<uint8_t, kTableNozzles>* table;
  const std::array<int32_t, kHp45Slots>* inverse;
  std::set<int> unused;  // firing slots that no nozzle of the column uses
};

std::vector<TableCase> TableCases() {
  return {{"A", &kFiringSlotA, &InverseFiringSlotA(), {48, 49, 98, 153}},
          {"B", &kFiringSlotB, &InverseFiringSlotB(), {0, 55, 104, 105}}};
}

TEST(FiringTableTest, EachColumnUsesEveryFiringSlotButFourExactlyOnce) {
  for (const TableCase& c : TableCases()) {
    SCOPED_TRACE(c.name);
    std::vector<int> uses(kHp45Slots, 0);
    for (uint8_t slot : *c.table) {
      ASSERT_LT(slot, kHp45Slots);
      ++uses[slot];
    }
    for (int slot = 0; slot < kHp45Slots; ++slot) {
      EXPECT_EQ(uses[static_cast<size_t>(slot)], c.unused.count(slot) ? 0 : 1) << "slot " << slot;
    }
  }
}

TEST(FiringTableTest, InverseTablesLeadBackToTheNozzle) {
  for (const TableCase& c : TableCases()) {
    SCOPED_TRACE(c.name);
    for (int u = 0; u < kTableNozzles; ++u) {
      EXPECT_EQ((*c.inverse)[(*c.table)[static_cast<size_t>(u)]], u);
    }
    for (int slot : c.unused) EXPECT_EQ((*c.inverse)[static_cast<size_t>(slot)], kNoNozzle);
  }
  // Anchors in different rows of the tables, so that a shifted row shows.
  EXPECT_EQ(InverseFiringSlotA()[1], 22);
  EXPECT_EQ(InverseFiringSlotA()[150], 85);
  EXPECT_EQ(InverseFiringSlotA()[97], 149);
  EXPECT_EQ(InverseFiringSlotB()[1], 20);
  EXPECT_EQ(InverseFiringSlotB()[48], 148);
  EXPECT_EQ(InverseFiringSlotB()[56], 0);
}

// --- Cartridge set-up and assignment -------------------------------------------------

struct SetupCase {
  const char* name;
  int cartridges;              // JetPrintHead
  std::vector<int> fitted;     // JetPrintHeadOpenStatus entries set to 1
  std::vector<uint8_t> slots;  // expected holder slots; empty: no fitting set
  uint8_t mode;                // expected cartridgeMode
  bool setupMessage;           // planning shows the message
  int32_t bandsPerFrame;       // expected passes per frame
  uint8_t activeCartridges;    // expected cartridges of the plan
};

std::vector<SetupCase> SetupCases() {
  return {
      {"one, only slot 1 fitted", 1, {2}, {1}, 1, false, 4, 1},
      {"one, first of slots 2 and 3", 1, {4, 6}, {2}, 3, false, 4, 1},
      {"one, only column B entries", 1, {1, 3}, {}, 0, true, 4, 1},
      {"one, nothing fitted", 1, {}, {}, 0, true, 4, 1},
      {"two, entries 0, 2 and 4", 2, {0, 2, 4}, {0, 1}, 1, false, 4, 2},
      {"two, slots 1 and 2", 2, {2, 4}, {1, 2}, 2, false, 4, 2},
      {"two, only entries 4 and 6", 2, {4, 6}, {2, 3}, 3, false, 4, 2},
      {"two, slots 0, 2 and 3", 2, {0, 4, 6}, {2, 3}, 3, false, 4, 2},
      {"two, only entry 2", 2, {2}, {}, 0, true, 4, 2},
      {"two, slots 1 and 3", 2, {2, 6}, {}, 0, true, 4, 2},
      {"three, slots 1 to 3", 3, {2, 4, 6}, {1, 2, 3}, 0, false, 2, 3},
      {"three, slots 0, 1 and 3", 3, {0, 2, 6}, {}, 0, false, 2, 3},
      {"four, all fitted", 4, {0, 2, 4, 6}, {0, 1, 2, 3}, 0, false, 2, 4},
      {"four, three fitted", 4, {0, 2, 4}, {}, 0, false, 2, 4},
      {"no cartridges", 0, {0, 2, 4, 6}, {}, 0, true, 4, 0},
      {"five cartridges", 5, {0, 2, 4, 6}, {}, 0, true, 2, 4},
  };
}

TEST(CartridgeSetupTest, ModeAndMessageFollowTheFittedSlots) {
  for (const SetupCase& c : SetupCases()) {
    SCOPED_TRACE(c.name);
    PrintConfig config = MakeConfig(c.cartridges, c.fitted);
    RecordingPrompt prompt;
    const JobPlan plan = PlanJob(config, prompt);
    EXPECT_EQ(plan.cartridgeMode, c.mode);
    EXPECT_EQ(plan.passesPerFrame, c.bandsPerFrame);
    EXPECT_EQ(prompt.messages.size(), c.setupMessage ? 1u : 0u);
    for (const std::string& m : prompt.messages) EXPECT_EQ(m, kBadCartridgeSetup);
  }
}

TEST(CartridgeSetupTest, CartridgesTakeTheirSlotsWithTheSlotsOffsets) {
  for (const SetupCase& c : SetupCases()) {
    SCOPED_TRACE(c.name);
    PrintConfig config = MakeConfig(c.cartridges, c.fitted);
    for (int s = 0; s < kHolderSlots; ++s) SetSlot(config, s, 100 + 2 * s, 101 + 2 * s, 0);
    const JobPlan plan = PlanJob(config);
    EXPECT_EQ(plan.slotsFit, !c.slots.empty());
    EXPECT_EQ(plan.cartridges, c.activeCartridges);
    for (size_t k = 0; k < kHolderSlots; ++k) {
      // Cartridges without a fitting set print from slot 0 without offsets.
      const bool assigned = k < c.slots.size();
      const int slot = assigned ? c.slots[k] : 0;
      EXPECT_EQ(plan.cartridgeSlot[k], slot) << "cartridge " << k;
      EXPECT_EQ(plan.offsetA[k], assigned ? 100 + 2 * slot : 0) << "cartridge " << k;
      EXPECT_EQ(plan.offsetB[k], assigned ? 101 + 2 * slot : 0) << "cartridge " << k;
    }
  }
}

// --- Mapping rows onto the firing order ----------------------------------------------

TEST(MapToFiringTest, BlankRowsClearTheFiringBuffer) {
  PrintConfig config = MakeConfig(1, {0});
  Bench bench(config, 4, 32);
  RecordingPrompt prompt;
  const size_t size = bench.engine.firing.size();
  bench.Map(config, prompt);
  EXPECT_TRUE(bench.Fired().empty());
  EXPECT_EQ(bench.engine.firing.size(), size);
}

TEST(MapToFiringTest, NozzleZeroAtStepColumnTenFiresWord1540) {
  PrintConfig config = MakeConfig(1, {0});
  Bench bench(config, 4, 32);
  bench.SetPixel(0, 10);
  RecordingPrompt prompt;
  bench.Map(config, prompt);
  EXPECT_EQ(bench.Fired(), (Words{{1540, 0x01}, {SlotB(0) + 1540, 0x10}}));
  EXPECT_TRUE(prompt.messages.empty());
}

TEST(MapToFiringTest, OneCartridgeInSlotOneFiresBitsOneAndFive) {
  PrintConfig config = MakeConfig(1, {2});
  SetSlot(config, 1, 3, 1, 7);  // the reverse correction must not move a forward pass
  Bench bench(config, 4, 32);
  bench.SetPixel(5, 10);
  RecordingPrompt prompt;
  bench.Map(config, prompt);
  EXPECT_EQ(bench.Fired(), (Words{{WordAt(SlotA(5), 13), 0x02}, {WordAt(SlotB(5), 11), 0x20}}));
}

TEST(MapToFiringTest, CartridgesSharingAWordAddTheirBits) {
  PrintConfig config = MakeConfig(2, {0, 2});
  Bench bench(config, 4, 32);
  bench.SetPixel(7, 4);
  bench.SetPixel(kHpNozzles + 7, 4);
  RecordingPrompt prompt;
  bench.Map(config, prompt);
  EXPECT_EQ(bench.Fired(), (Words{{WordAt(SlotA(7), 4), 0x03}, {WordAt(SlotB(7), 4), 0x30}}));
}

// Every set pixel of a row, and only those, reaches its step column, wherever it sits
// in its byte or its word, up to the row's last byte.
TEST(MapToFiringTest, EveryPixelOfARowReachesItsColumn) {
  PrintConfig config = MakeConfig(2, {4, 6});
  SetSlot(config, 3, 6, 2, 0);
  constexpr int32_t kBytes = 21;  // not a whole number of 8-byte words
  constexpr int32_t kNozzle = kHpNozzles - 1;
  constexpr int32_t kRow = kHpNozzles + kNozzle;  // second cartridge, in slot 3
  Bench bench(config, kBytes, 8 * kBytes + 6);
  std::mt19937 random(7);
  std::vector<bool> set(8 * kBytes);
  for (int32_t x = 0; x < 8 * kBytes; ++x) {
    // Blank stretches of whole words, and the first and last pixel set.
    const bool blank = (x / 64) == 1;
    set[static_cast<size_t>(x)] = x == 0 || x == 8 * kBytes - 1 || (!blank && random() % 3 == 0);
    if (set[static_cast<size_t>(x)]) bench.SetPixel(kRow, x);
  }
  RecordingPrompt prompt;
  bench.Map(config, prompt);
  const Words fired = bench.Fired();
  size_t setCount = 0;
  for (int32_t x = 0; x < 8 * kBytes; ++x) {
    const bool on = set[static_cast<size_t>(x)];
    setCount += on ? 1 : 0;
    const auto a = fired.find(WordAt(SlotA(kNozzle), 6 + x));
    const auto b = fired.find(WordAt(SlotB(kNozzle), 2 + x));
    EXPECT_EQ(a != fired.end() && a->second == 0x08, on) << "pixel " << x;
    EXPECT_EQ(b != fired.end() && b->second == 0x80, on) << "pixel " << x;
  }
  EXPECT_EQ(fired.size(), 2 * setCount);
}

struct ReverseCase {
  const char* name;
  int32_t offA, offB, correction;  // the slot's JetPrintHeadValueX/Y, steps
  int32_t x;                       // the pixel
  int64_t columnA, columnB;        // expected step columns
};

TEST(MapToFiringTest, ReversePassMirrorsTheRow) {
  constexpr int32_t kColumns = 40;
  const ReverseCase cases[] = {
      {"no offsets", 0, 0, 0, 5, kColumns - 5, kColumns - 5},
      {"first pixel", 0, 0, 0, 0, kColumns, kColumns},
      {"offsets", 6, 2, 0, 5, kColumns - 6 - 5, kColumns - 2 - 5},
      {"offsets and correction", 6, 2, 3, 5, kColumns - 6 - 5 - 3, kColumns - 2 - 5 - 3},
      {"negative correction", 0, 0, -4, 5, kColumns - 5 + 4, kColumns - 5 + 4},
  };
  for (const ReverseCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrintConfig config = MakeConfig(1, {2});
    SetSlot(config, 1, c.offA, c.offB, c.correction);
    config.JetPrintHeadValueY[3] = 11;  // column B's entry is not the slot's correction
    config.STARTOFFSETXR = 50;          // ramps belong to forward passes only
    config.STARTOFFSETYR = 9;
    config.STARTOFFSETXL = 50;
    config.STARTOFFSETYL = 9;
    Bench bench(config, 4, kColumns);
    bench.reverse = true;
    bench.SetPixel(3, c.x);
    RecordingPrompt prompt;
    bench.Map(config, prompt);
    EXPECT_EQ(bench.Fired(),
              (Words{{WordAt(SlotA(3), c.columnA), 0x02}, {WordAt(SlotB(3), c.columnB), 0x20}}));
  }
}

struct RampCase {
  const char* name;
  float xr, yr, xl, yl;      // STARTOFFSETXR, YR, XL, YL
  int32_t x;                 // the pixel
  int64_t columnA, columnB;  // expected step columns
};

// Rows of 32 pixels with both columns 20 steps in, so that the ramps never push a dot
// off the buffer.
TEST(MapToFiringTest, ForwardRampsBendTheEndsOfTheRow) {
  const RampCase cases[] = {
      {"no ramps", 0, 0, 0, 0, 0, 20, 20},
      {"start ramp at the first pixel", 10, 4, 0, 0, 0, 16, 16},
      {"start ramp truncates toward zero", 10, -3, 0, 0, 5, 26, 26},
      {"start ramp small fraction", 10, 4, 0, 0, 9, 29, 29},
      {"past the start ramp", 10, 4, 0, 0, 10, 30, 30},
      {"start ramp with a fractional range", 10.5f, 21, 0, 0, 10, 29, 29},
      {"start value too small to count", 10, 0.0005f, 0, 0, 0, 20, 20},
      {"end ramp reaches column B one step further", 0, 0, 5.5f, 22, 27, 47, 49},
      {"end ramp at the last pixel", 0, 0, 5.5f, 22, 31, 69, 69},
      {"end ramp truncates toward zero", 0, 0, 5, 3, 30, 51, 51},
      {"before the end ramp", 0, 0, 5.5f, 22, 26, 46, 46},
      {"end ramp overrides the start ramp", 40, 8, 5.5f, 22, 31, 69, 69},
      {"start ramp where column A misses the end ramp", 40, 8, 5.5f, 22, 27, 45, 49},
  };
  for (const RampCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrintConfig config = MakeConfig(1, {0});
    SetSlot(config, 0, 20, 20, 0);
    config.STARTOFFSETXR = c.xr;
    config.STARTOFFSETYR = c.yr;
    config.STARTOFFSETXL = c.xl;
    config.STARTOFFSETYL = c.yl;
    Bench bench(config, 4, 52);
    bench.SetPixel(0, c.x);
    RecordingPrompt prompt;
    bench.Map(config, prompt);
    EXPECT_EQ(bench.Fired(),
              (Words{{WordAt(SlotA(0), c.columnA), 0x01}, {WordAt(SlotB(0), c.columnB), 0x10}}));
  }
}

struct DropCase {
  const char* name;
  bool reverse;
  int32_t offA, offB, correction;  // the slot's JetPrintHeadValueX/Y, steps
  int32_t columns;                 // step columns of the pass
  int32_t x;                       // the pixel
  Words expected;                  // what is left in the buffer
};

TEST(MapToFiringTest, DotsOutsideTheBufferAreDropped) {
  // 8 pixels and 8 step columns: 108 step columns of 154 words.
  constexpr int64_t kLastColumn = 107;
  const DropCase cases[] = {
      {"offset just past the buffer", false, 105, 0, 0, 8, 3, {{WordAt(SlotB(0), 3), 0x10}}},
      {"offset to the last column",
       false,
       104,
       0,
       0,
       8,
       3,
       {{WordAt(SlotA(0), kLastColumn), 0x01}, {WordAt(SlotB(0), 3), 0x10}}},
      {"negative offset", false, -4, -3, 0, 8, 3, {{WordAt(SlotB(0), 0), 0x10}}},
      {"largest offsets", false, INT32_MAX, INT32_MAX, 0, 8, 7, {}},
      {"smallest offsets", false, INT32_MIN, INT32_MIN, 0, 8, 7, {}},
      {"reverse beyond the pass", true, 0, 0, 0, 4, 7, {}},
      {"reverse correction past the buffer", true, 0, 0, -100, 8, 0, {}},
      {"reverse smallest offsets", true, INT32_MIN, INT32_MIN, INT32_MIN, 8, 0, {}},
      {"reverse largest offsets", true, INT32_MAX, INT32_MAX, INT32_MAX, 8, 0, {}},
  };
  for (const DropCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrintConfig config = MakeConfig(1, {0});
    SetSlot(config, 0, c.offA, c.offB, c.correction);
    Bench bench(config, 1, 8);
    bench.geometry.columns = c.columns;
    bench.reverse = c.reverse;
    bench.SetPixel(0, c.x);
    RecordingPrompt prompt;
    bench.Map(config, prompt);
    EXPECT_EQ(bench.Fired(), c.expected);
  }
}

struct RowEdgeCase {
  const char* name;
  bool reverse;
  int32_t offA, offB;  // the slot's JetPrintHeadValueX, steps
};

// A whole row whose two columns run off opposite ends of the buffer: the pixels inside
// land in their columns, and exactly those outside are dropped.
TEST(MapToFiringTest, ARowRunningOffTheBufferKeepsThePixelsInside) {
  // 8 pixels and 8 step columns: the buffer holds columns 0 to 107.
  constexpr int32_t kColumns = 8;
  constexpr int64_t kLastColumn = 107;
  const RowEdgeCase cases[] = {
      {"forward: A off the end, B off the start", false, 103, -2},
      {"reverse: A off the end, B off the start", true, -102, 3},
  };
  for (const RowEdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrintConfig config = MakeConfig(1, {0});
    SetSlot(config, 0, c.offA, c.offB, 0);
    Bench bench(config, 1, kColumns);
    bench.reverse = c.reverse;
    Words expected;
    for (int32_t x = 0; x < 8; ++x) {
      bench.SetPixel(0, x);
      const int64_t columnA = c.reverse ? kColumns - c.offA - x : c.offA + x;
      const int64_t columnB = c.reverse ? kColumns - c.offB - x : c.offB + x;
      if (columnA >= 0 && columnA <= kLastColumn) expected[WordAt(SlotA(0), columnA)] = 0x01;
      if (columnB >= 0 && columnB <= kLastColumn) expected[WordAt(SlotB(0), columnB)] = 0x10;
    }
    RecordingPrompt prompt;
    bench.Map(config, prompt);
    EXPECT_EQ(bench.Fired(), expected);
    EXPECT_EQ(expected.size(), 11u);  // three pixels of A and two of B fall outside
  }
}

TEST(MapToFiringTest, ForeignHolderSlotsAreReportedOncePerJob) {
  struct Case {
    const char* name;
    int cartridges;
    std::vector<int> fitted;
    size_t messages;  // after several passes
  };
  const Case cases[] = {
      {"four, three fitted", 4, {0, 2, 4}, 1},
      {"three, no neighbouring three", 3, {0, 2, 6}, 1},
      {"two, no neighbouring pair", 2, {0, 4}, 1},
      {"two fitting", 2, {2, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintConfig config = MakeConfig(c.cartridges, c.fitted);
    Bench bench(config, 1, 8);
    RecordingPrompt prompt;
    for (int pass = 0; pass < 3; ++pass) bench.Map(config, prompt);
    EXPECT_EQ(prompt.messages.size(), c.messages);
    for (const std::string& m : prompt.messages) EXPECT_EQ(m, kBadCartridgeSetup);
    // The next job starts with the flag reset and hears about it again.
    bench.engine.slotProblemReported = false;
    bench.Map(config, prompt);
    EXPECT_EQ(prompt.messages.size(), 2 * c.messages);
  }
}

TEST(MapToFiringTest, UnassignedCartridgesPrintFromSlotZero) {
  PrintConfig config = MakeConfig(4, {0, 2, 4});
  for (int s = 0; s < kHolderSlots; ++s) SetSlot(config, s, 5, 5, 0);
  Bench bench(config, 1, 8);
  bench.SetPixel(2 * kHpNozzles + 9, 2);  // third cartridge, nozzle 9
  RecordingPrompt prompt;
  bench.Map(config, prompt);
  EXPECT_EQ(bench.Fired(), (Words{{WordAt(SlotA(9), 2), 0x01}, {WordAt(SlotB(9), 2), 0x10}}));
}

}  // namespace
}  // namespace jetdesk
