#pragma once
// Which holder slots the configured cartridges occupy, and the mapping of a band's
// nozzle rows onto the firing order: for each step column one 16-bit word per firing
// slot, bit s for column A and bit s + 4 for column B of holder slot s.

#include <array>
#include <cstdint>

#include "config/PrintConfig.h"
#include "platform/UserPrompt.h"
#include "raster/JobGeometry.h"
#include "raster/RasterEngine.h"

namespace jetdesk {

// Nozzles per column that the firing tables cover.
inline constexpr int kTableNozzles = 150;
// Firing slots of an HP45 column.
inline constexpr int kHp45Slots = 154;
// Entry of an inverse table for a firing slot that no nozzle uses.
inline constexpr int32_t kNoNozzle = 4999;
// Shown when the fitted holder slots do not fit the cartridge count.
inline constexpr const char* kBadCartridgeSetup = "喷头配置有误，请检查！";

// Firing slot of each nozzle of column A and of column B.
extern const std::array<uint8_t, kTableNozzles> kFiringSlotA;
extern const std::array<uint8_t, kTableNozzles> kFiringSlotB;

// Nozzle whose firing slot is the index, or kNoNozzle (for the preview).
const std::array<int32_t, kHp45Slots>& InverseFiringSlotA();
const std::array<int32_t, kHp45Slots>& InverseFiringSlotB();

// Sets config.fewerThanThree, config.cartridgeMode and geometry.bandsPerFrame for the
// cartridge count and the fitted holder slots; shows kBadCartridgeSetup when one or
// two cartridges find no fitting slots (the mode stays 0).
void CheckCartridges(PrintConfig& config, JobGeometry& geometry, UserPrompt& prompt);

// Assigns the cartridges to holder slots with their column offsets. Returns false
// (cartridges left on slot 0 with zero offsets) when no fitting set exists.
bool AssignCartridges(RasterEngine& engine, const PrintConfig& config);

// Clears the firing buffer (made on first use) and maps every set pixel of the rows into
// it for the pass direction in engine.geometry->reverse.
void MapToFiring(RasterEngine& engine, const PrintConfig& config, UserPrompt& prompt);

// Maps the rows of pass `pass` straight into the frame words, packed the way PackPass
// packs MapToFiring's output: the same frame without a firing buffer to clear and pack
// for every pass. The frame holds the earlier passes already.
void MapPassIntoFrame(RasterEngine& engine, int pass, const PrintConfig& config,
                      UserPrompt& prompt);

}  // namespace jetdesk
