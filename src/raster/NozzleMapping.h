#pragma once
// Which holder slots the configured cartridges occupy, and the mapping of a band's
// nozzle rows onto the firing order: for each step column one 16-bit word per firing
// slot, bit s for column A and bit s + 4 for column B of holder slot s.

#include <array>
#include <cstdint>

#include "config/PrintConfig.h"
#include "platform/UserPrompt.h"
#include "raster/JobGeometry.h"
#include "raster/JobPlan.h"
#include "raster/RasterEngine.h"

namespace jetdesk {

// Nozzles per column that the firing tables cover: an HP45 column's.
inline constexpr int kTableNozzles = kHp45Nozzles;
// Firing slots of an HP45 column.
inline constexpr int kHp45Slots = kHp45FiringSlots;
// Entry of an inverse table for a firing slot that no nozzle uses.
inline constexpr int32_t kNoNozzle = 4999;

// Firing slot of each nozzle of column A and of column B.
extern const std::array<uint8_t, kTableNozzles> kFiringSlotA;
extern const std::array<uint8_t, kTableNozzles> kFiringSlotB;

// Nozzle whose firing slot is the index, or kNoNozzle (for the preview).
const std::array<int32_t, kHp45Slots>& InverseFiringSlotA();
const std::array<int32_t, kHp45Slots>& InverseFiringSlotB();

// The output bits column A and column B of one cartridge fire, once packed.
struct CartridgeBits {
  uint16_t a = 0;  // column A's bits
  uint16_t b = 0;  // column B's bits
};
// The bits of cartridge `cartridge` of `plan` in a word packed with `packing`: its holder
// slot's bit of each column, moved as the packing moves them (0 where it drops them).
CartridgeBits PackedCartridgeBits(const JobPlan& plan, int cartridge, const PassPacking& packing);

// Clears the firing buffer (made on first use) and maps every set pixel of the rows into
// it, for a pass running right to left when `reverse`. Nothing is mapped without a plan.
void MapToFiring(RasterEngine& engine, const PrintConfig& config, UserPrompt& prompt,
                 bool reverse = false);

// Maps the rows of pass `pass` straight into the frame words, packed the way PackPass
// packs MapToFiring's output: the same frame without a firing buffer to clear and pack
// for every pass. The frame holds the earlier passes already; odd passes run reverse.
void MapPassIntoFrame(RasterEngine& engine, int pass, const PrintConfig& config,
                      UserPrompt& prompt);

}  // namespace jetdesk
