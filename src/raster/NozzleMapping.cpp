#include "raster/NozzleMapping.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Numeric.h"

namespace jetdesk {

// An HP45 column fires its nozzles in this order while the carriage moves one step
// column; Xaar heads use the same order.
const std::array<uint8_t, kTableNozzles> kFiringSlotA = {
    0,   105, 56,  7,   112, 63,  14,  119, 70,  21,  126, 77,  28,  133, 84,   // nozzles 0-14
    35,  140, 91,  42,  147, 99,  50,  1,   106, 57,  8,   113, 64,  15,  120,  // nozzles 15-29
    71,  22,  127, 78,  29,  134, 85,  36,  141, 92,  43,  148, 100, 51,  2,    // nozzles 30-44
    107, 58,  9,   114, 65,  16,  121, 72,  23,  128, 79,  30,  135, 86,  37,   // nozzles 45-59
    142, 93,  44,  149, 101, 52,  3,   108, 59,  10,  115, 66,  17,  122, 73,   // nozzles 60-74
    24,  129, 80,  31,  136, 87,  38,  143, 94,  45,  150, 102, 53,  4,   109,  // nozzles 75-89
    60,  11,  116, 67,  18,  123, 74,  25,  130, 81,  32,  137, 88,  39,  144,  // nozzles 90-104
    95,  46,  151, 103, 54,  5,   110, 61,  12,  117, 68,  19,  124, 75,  26,   // nozzles 105-119
    131, 82,  33,  138, 89,  40,  145, 96,  47,  152, 104, 55,  6,   111, 62,   // nozzles 120-134
    13,  118, 69,  20,  125, 76,  27,  132, 83,  34,  139, 90,  41,  146, 97,   // nozzles 135-149
};

const std::array<uint8_t, kTableNozzles> kFiringSlotB = {
    56,  7,   112, 63,  14,  119, 70,  21,  126, 77,  28,  133, 84,  35,  140,  // nozzles 0-14
    91,  42,  147, 98,  49,  1,   106, 57,  8,   113, 64,  15,  120, 71,  22,   // nozzles 15-29
    127, 78,  29,  134, 85,  36,  141, 92,  43,  148, 99,  50,  2,   107, 58,   // nozzles 30-44
    9,   114, 65,  16,  121, 72,  23,  128, 79,  30,  135, 86,  37,  142, 93,   // nozzles 45-59
    44,  149, 100, 51,  3,   108, 59,  10,  115, 66,  17,  122, 73,  24,  129,  // nozzles 60-74
    80,  31,  136, 87,  38,  143, 94,  45,  150, 101, 52,  4,   109, 60,  11,   // nozzles 75-89
    116, 67,  18,  123, 74,  25,  130, 81,  32,  137, 88,  39,  144, 95,  46,   // nozzles 90-104
    151, 102, 53,  5,   110, 61,  12,  117, 68,  19,  124, 75,  26,  131, 82,   // nozzles 105-119
    33,  138, 89,  40,  145, 96,  47,  152, 103, 54,  6,   111, 62,  13,  118,  // nozzles 120-134
    69,  20,  125, 76,  27,  132, 83,  34,  139, 90,  41,  146, 97,  48,  153,  // nozzles 135-149
};

namespace {

// Every bit of a firing word: the firing buffer keeps them all.
constexpr uint16_t kAllFiringBits = 0xFFFF;

// Bit pattern of holder slot 0 in a firing word: column A in the low nibble, column B
// in the high one; shifted left by the holder slot.
constexpr uint16_t kSlot0Bits = 0x11;
constexpr uint16_t kColumnAMask = 0x0F;
constexpr uint16_t kColumnBMask = 0xF0;
// Ramp corrections below these magnitudes are switched off.
constexpr float kRampEpsilon = 0.001f;
constexpr int kBitsPerByte = 8;

// The forward-pass ramps that bend the start and end of each row. Operators calibrate
// them against 32-bit float arithmetic truncated toward zero; keep it that way so a
// calibrated machine goes on printing where it did.
struct Ramps {
  bool start = false;      // the start ramp is on
  float startRange = 0;    // STARTOFFSETXR, steps
  float startValue = 0;    // STARTOFFSETYR, steps
  bool end = false;        // the end ramp is on
  float endRange = 0;      // STARTOFFSETXL, steps
  float endValue = 0;      // STARTOFFSETYL, steps
  int64_t endReach = 0;    // trunc(STARTOFFSETXL), steps from the row's end
  int64_t rowPixels = 0;   // 8 × bytesPerRow, pixels
  int64_t plainFrom = 0;   // first pixel past the start ramp
  int64_t plainUntil = 0;  // first pixel that may lie in the end ramp
};

// Shifts of column A and column B, in step columns, subtracted from a pixel's column.
struct Shift {
  int32_t a = 0;  // column A, steps
  int32_t b = 0;  // column B, steps
};

Ramps MakeRamps(const PrintConfig& config, int32_t bytesPerRow) {
  Ramps r;
  r.rowPixels = int64_t{kBitsPerByte} * bytesPerRow;
  r.startRange = config.STARTOFFSETXR;
  r.startValue = config.STARTOFFSETYR;
  r.start = r.startRange > kRampEpsilon && std::abs(r.startValue) > kRampEpsilon;
  r.endRange = config.STARTOFFSETXL;
  r.endValue = config.STARTOFFSETYL;
  r.end = r.endRange > kRampEpsilon && std::abs(r.endValue) > kRampEpsilon;
  r.endReach = TruncateToInt32(r.endRange);
  // Conservative bounds of the ramp-free middle; RampShift decides exactly.
  r.plainFrom = r.start ? static_cast<int64_t>(TruncateToInt32(r.startRange)) + 1 : 0;
  r.plainUntil = r.end ? r.rowPixels - r.endReach : r.rowPixels;
  return r;
}

int32_t StartRamp(const Ramps& r, float x) {
  return TruncateToInt32((x - r.startRange) * (-r.startValue) / r.startRange);
}

int32_t EndRamp(const Ramps& r, int64_t fromEnd) {
  return TruncateToInt32((r.endRange - static_cast<float>(fromEnd)) * r.endValue / (-r.endRange));
}

// The shift of pixel `x` near either end of a forward row; the end ramp reaches one
// step further for column B and overrides the start ramp where both apply.
Shift RampShift(const Ramps& r, int64_t x) {
  Shift shift;
  const float fx = static_cast<float>(x);
  if (r.start && fx < r.startRange) shift.a = shift.b = StartRamp(r, fx);
  if (r.end) {
    const int64_t fromEnd = r.rowPixels - x;
    if (fromEnd <= r.endReach) {
      const int32_t h = EndRamp(r, fromEnd);
      shift.b = h;
      if (fromEnd < r.endReach) shift.a = h;
    }
  }
  return shift;
}

// What every pixel of one nozzle row shares: the word index of its step column 0
// (forward) or of the mirrored origin (reverse), and the bits it sets there.
struct RowTarget {
  int64_t baseA = 0;       // word index of pixel 0 before the pixel's own column, column A
  int64_t baseB = 0;       // same for column B
  uint16_t bitsA = 0;      // bits column A sets in the output word (after packing)
  uint16_t bitsB = 0;      // same for column B
  int64_t step = 0;        // words from one pixel's column to the next pixel's: the firing
                           // slots per column, negative on a reverse pass
  int64_t plainFrom = 0;   // first pixel mapped without a ramp or a bounds check
  int64_t plainUntil = 0;  // first pixel past them (at most plainFrom: none)
};

// Everything one pass of the mapping needs besides the rows.
struct Pass {
  int64_t firingSlots = 0;  // words per step column
  int64_t columns = 0;      // step columns of the pass
  bool reverse = false;     // the pass runs right to left (mirrored, no ramps)
  Ramps ramps;              // forward ramps
  uint16_t* out = nullptr;  // output word of firing index 0
  int64_t limit = 0;        // firing indices at or past this are dropped
  PassPacking packing;      // how firing bits become output bits
};

uint8_t FiringSlotOf(const std::array<uint8_t, kTableNozzles>& table, int32_t nozzle) {
  return nozzle < kTableNozzles ? table[static_cast<size_t>(nozzle)] : 0;
}

uint16_t Packed(uint16_t bits, const PassPacking& packing) {
  return static_cast<uint16_t>(((bits & packing.mask) >> packing.down) << packing.up);
}

// `a` / `b` rounded down, for b > 0.
int64_t FloorDivide(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The pixels x, from `from` up to before `until`, whose word base + step × x lies in the
// pass's words [0, limit); step is not 0.
struct PixelSpan {
  int64_t from = 0;   // first pixel inside
  int64_t until = 0;  // first pixel past them
};
PixelSpan InsideTheWords(int64_t base, int64_t step, int64_t limit) {
  if (step > 0) return {-FloorDivide(base, step), -FloorDivide(base - limit, step)};
  return {FloorDivide(base - limit, -step) + 1, FloorDivide(base, -step) + 1};
}

RowTarget MakeRowTarget(const RasterEngine& engine, const PrintConfig& config, const Pass& pass,
                        int cartridge, int32_t nozzle) {
  const JobPlan& plan = *engine.plan;
  const int slot = plan.cartridgeSlot[static_cast<size_t>(cartridge)] % kHolderSlots;
  int64_t columnA = plan.offsetA[static_cast<size_t>(cartridge)];
  int64_t columnB = plan.offsetB[static_cast<size_t>(cartridge)];
  if (pass.reverse) {
    const int64_t correction = config.JetPrintHeadValueY[static_cast<size_t>(2 * slot)];
    columnA = pass.columns - columnA - correction;
    columnB = pass.columns - columnB - correction;
  }
  const CartridgeBits bits = PackedCartridgeBits(plan, cartridge, pass.packing);
  RowTarget target{FiringSlotOf(kFiringSlotA, nozzle) + columnA * pass.firingSlots,
                   FiringSlotOf(kFiringSlotB, nozzle) + columnB * pass.firingSlots, bits.a, bits.b,
                   pass.reverse ? -pass.firingSlots : pass.firingSlots};
  // Most pixels lie where neither column is bent by a ramp nor reaches past the pass's
  // words; those are mapped without asking.
  if (target.step != 0) {
    const PixelSpan a = InsideTheWords(target.baseA, target.step, pass.limit);
    const PixelSpan b = InsideTheWords(target.baseB, target.step, pass.limit);
    target.plainFrom = std::max(a.from, b.from);
    target.plainUntil = std::min(a.until, b.until);
    if (!pass.reverse) {
      target.plainFrom = std::max(target.plainFrom, pass.ramps.plainFrom);
      target.plainUntil = std::min(target.plainUntil, pass.ramps.plainUntil);
    }
  }
  return target;
}

void Fire(const Pass& pass, int64_t index, uint16_t bits) {
  if (index >= 0 && index < pass.limit) pass.out[index] |= bits;
}

// A pixel anywhere in the row: bent by the ramps, and dropped where it falls outside the
// pass's words.
void MapEdgePixel(const Pass& pass, const RowTarget& target, int64_t x) {
  if (pass.reverse) {
    Fire(pass, target.baseA - x * pass.firingSlots, target.bitsA);
    Fire(pass, target.baseB - x * pass.firingSlots, target.bitsB);
    return;
  }
  Shift shift;
  if (x < pass.ramps.plainFrom || x >= pass.ramps.plainUntil) shift = RampShift(pass.ramps, x);
  Fire(pass, target.baseA + (x - shift.a) * pass.firingSlots, target.bitsA);
  Fire(pass, target.baseB + (x - shift.b) * pass.firingSlots, target.bitsB);
}

inline void MapPixel(const Pass& pass, const RowTarget& target, int64_t x) {
  if (x >= target.plainFrom && x < target.plainUntil) [[likely]] {
    pass.out[target.baseA + x * target.step] |= target.bitsA;
    pass.out[target.baseB + x * target.step] |= target.bitsB;
  } else {
    MapEdgePixel(pass, target, x);
  }
}

// Eight bytes of a row as one word, byte k in bits 8k to 8k + 7, so that bit n of the
// word is pixel n of the eight bytes whatever the machine.
uint64_t LoadPixels(const uint8_t* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Visits the set pixels of bytes [from, to) of one row, a word of eight bytes at a time:
// most of a row is blank paper.
void MapRow(const Pass& pass, const RowTarget& target, const uint8_t* row, size_t from, size_t to) {
  size_t i = from;
  for (; i + sizeof(uint64_t) <= to; i += sizeof(uint64_t)) {
    for (uint64_t bits = LoadPixels(row + i); bits != 0; bits &= bits - 1) {
      MapPixel(pass, target, static_cast<int64_t>(i) * kBitsPerByte + std::countr_zero(bits));
    }
  }
  for (; i < to; ++i) {
    for (unsigned bits = row[i]; bits != 0; bits &= bits - 1) {
      MapPixel(pass, target, static_cast<int64_t>(i) * kBitsPerByte + std::countr_zero(bits));
    }
  }
}

// A nozzle row to map: where its pixels go, and its bitmap.
struct MappedRow {
  RowTarget target;       // its output words and bits
  const uint8_t* pixels;  // its row of the bitmap
};

// Row bytes mapped for every row before the next stretch: 512 step columns, whose firing
// words (with the column offsets) stay within the processor's cache.
constexpr size_t kStretchBytes = 64;

Pass MakePass(const RasterEngine& engine, const PrintConfig& config, bool reverse) {
  const JobGeometry& g = *engine.geometry;
  Pass pass;
  pass.firingSlots = g.firingSlots;
  pass.columns = g.columns;
  pass.reverse = reverse;
  pass.ramps = MakeRamps(config, g.bytesPerRow);
  return pass;
}

// Maps every set pixel of the rows through `pass` from the plan's holder slots, telling
// the user once per job when the cartridges do not fit them.
void MapRows(RasterEngine& engine, const PrintConfig& config, UserPrompt& prompt, Pass pass) {
  const JobPlan& plan = *engine.plan;
  // Told once per job: the print thread maps every pass, and a modal box per pass
  // would hold up the whole print.
  if (!plan.slotsFit && !engine.slotProblemReported) {
    engine.slotProblemReported = true;
    prompt.ShowMessage(kBadCartridgeSetup);
  }
  const size_t rowBytes = engine.RowBytes();
  if (rowBytes == 0 || pass.limit <= 0 || pass.packing.mask == 0) return;
  const int64_t storedRows = static_cast<int64_t>(engine.rows.size() / rowBytes);
  const int64_t mappedRows = std::min<int64_t>(
      {engine.rowCount, storedRows, int64_t{plan.cartridges} * config.nozzlesPerCartridge});
  std::vector<MappedRow> rows;
  rows.reserve(static_cast<size_t>(std::max<int64_t>(mappedRows, 0)));
  for (int64_t r = 0; r < mappedRows; ++r) {
    const int cartridge = static_cast<int>(r / config.nozzlesPerCartridge);
    const int32_t nozzle = static_cast<int32_t>(r % config.nozzlesPerCartridge);
    const RowTarget target = MakeRowTarget(engine, config, pass, cartridge, nozzle);
    // A cartridge whose bits this pass does not pack has nothing to map.
    if ((target.bitsA | target.bitsB) == 0) continue;
    rows.push_back({target, engine.Row(static_cast<int32_t>(r))});
  }
  // Every row of one stretch of columns before the next stretch: the words they fire lie
  // close together, so the frame is written while it is in the cache instead of being
  // swept once per row.
  for (size_t from = 0; from < rowBytes; from += kStretchBytes) {
    const size_t to = std::min(rowBytes, from + kStretchBytes);
    for (const MappedRow& row : rows) MapRow(pass, row.target, row.pixels, from, to);
  }
}

}  // namespace

CartridgeBits PackedCartridgeBits(const JobPlan& plan, int cartridge, const PassPacking& packing) {
  const int slot = plan.cartridgeSlot[static_cast<size_t>(cartridge) % kHolderSlots] % kHolderSlots;
  const uint16_t bits = static_cast<uint16_t>(kSlot0Bits << slot);
  return {Packed(static_cast<uint16_t>(bits & kColumnAMask), packing),
          Packed(static_cast<uint16_t>(bits & kColumnBMask), packing)};
}

const std::array<int32_t, kHp45Slots>& InverseFiringSlotA() {
  static const std::array<int32_t, kHp45Slots> inverse = [] {
    std::array<int32_t, kHp45Slots> slots;
    slots.fill(kNoNozzle);
    for (int32_t u = 0; u < kTableNozzles; ++u) slots[kFiringSlotA[static_cast<size_t>(u)]] = u;
    return slots;
  }();
  return inverse;
}

const std::array<int32_t, kHp45Slots>& InverseFiringSlotB() {
  static const std::array<int32_t, kHp45Slots> inverse = [] {
    std::array<int32_t, kHp45Slots> slots;
    slots.fill(kNoNozzle);
    for (int32_t u = 0; u < kTableNozzles; ++u) slots[kFiringSlotB[static_cast<size_t>(u)]] = u;
    return slots;
  }();
  return inverse;
}

void MapToFiring(RasterEngine& engine, const PrintConfig& config, UserPrompt& prompt,
                 bool reverse) {
  if (engine.geometry != nullptr && config.nozzlesPerCartridge > 0) {
    const auto words = static_cast<size_t>(std::max(engine.geometry->firingWords, 0));
    try {
      if (engine.firing.size() < words) engine.firing.resize(words);
    } catch (const std::bad_alloc&) {
      engine.firing = {};
    }
  }
  std::fill(engine.firing.begin(), engine.firing.end(), uint16_t{0});
  if (!engine.HasPlan() || config.nozzlesPerCartridge <= 0) return;
  Pass pass = MakePass(engine, config, reverse);
  pass.out = engine.firing.data();
  pass.limit =
      std::min<int64_t>(engine.geometry->firingWords, static_cast<int64_t>(engine.firing.size()));
  pass.packing = {kAllFiringBits, 0, 0};
  MapRows(engine, config, prompt, pass);
}

void MapPassIntoFrame(RasterEngine& engine, int passIndex, const PrintConfig& config,
                      UserPrompt& prompt) {
  if (!engine.HasPlan() || config.nozzlesPerCartridge <= 0) return;
  // Frame word j carries firing word j - 9; the last nine firing words are not sent.
  const int64_t words =
      std::min<int64_t>(engine.geometry->firingWords, static_cast<int64_t>(engine.frame.size()));
  Pass pass = MakePass(engine, config, PassRunsReverse(passIndex));
  pass.out = engine.frame.data() + kFrameHeaderWords;
  pass.limit = words - kFrameHeaderWords;
  pass.packing = PackingOfPass(passIndex, *engine.plan);
  MapRows(engine, config, prompt, pass);
}

}  // namespace jetdesk
