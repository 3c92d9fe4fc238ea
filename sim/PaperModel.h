#pragma once
// The plotter's paper: every accepted frame is unpacked into its passes, each firing bit
// is traced back to the nozzle row and step column that fired it, and the dots are laid
// on a bitmap that grows by one band of nozzle rows per pass.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "config/PrintConfig.h"
#include "raster/JobGeometry.h"
#include "raster/JobPlan.h"
#include "raster/RasterEngine.h"
#include "sim/RowDigest.h"

namespace jetdesk {

// What the paper needs to know about the head and the job's raster layout.
struct PaperSetup {
  int32_t bytesPerRow = 0;          // bytes of one nozzle-row bitmap (8 pixels each)
  int32_t columns = 0;              // step columns of a pass
  int32_t firingSlots = 0;          // firing slots per step column
  int32_t firingWords = 0;          // words of a frame, header included
  int32_t nozzlesPerCartridge = 0;  // nozzle rows of one cartridge
  int32_t cartridges = 0;           // cartridges in use, 1 … 4
  std::array<int32_t, kHolderSlots> cartridgeSlot{};  // holder slot of each cartridge
  std::array<int32_t, kHolderSlots> offsetA{};        // column A offset of each cartridge, steps
  std::array<int32_t, kHolderSlots> offsetB{};        // column B offset of each cartridge, steps
  std::array<int32_t, kHolderSlots> reverseShift{};   // reverse-pass correction per holder
                                                      // slot (JetPrintHeadValueY 2s), steps

  // Nozzle rows of one pass: cartridges × nozzlesPerCartridge.
  int32_t RowCount() const { return cartridges * nozzlesPerCartridge; }
  // Pixels across the paper: 8 × bytesPerRow.
  int32_t Width() const { return bytesPerRow * 8; }
  // Passes one frame holds: four with fewer than three cartridges, else two.
  int PassesPerFrame() const { return ::jetdesk::PassesPerFrame(cartridges); }
};

// The firing word of pass `pass` inside frame word `word`, for `passes` passes per frame
// and the cartridge mode the job started with (1 … 3; 0 selects nothing with four passes).
uint16_t UnpackPass(uint16_t word, int pass, int passes, int cartridgeMode);

class Paper {
 public:
  // With `keepRows` false only the pass being laid is held: the paper keeps its row count
  // and digest, so jobs of any length can be checked without holding them.
  explicit Paper(const PaperSetup& setup, bool keepRows = true);

  // Lays the passes of one frame (firingWords words as built, header first, nibbles in
  // the order the mapping made them) below the rows printed so far.
  void LayFrame(const std::vector<uint16_t>& frame, int cartridgeMode);
  // Rows printed so far.
  int64_t Rows() const { return rows_; }
  // Row `row` of a paper that keeps its rows: bytesPerRow bytes.
  const uint8_t* Row(int64_t row) const { return bits_.data() + row * RowBytes(); }
  // Every row, one after the other (bytesPerRow bytes each, pixel p in bit p % 8 of byte
  // p / 8); only the last pass when rows are not kept.
  const std::vector<uint8_t>& Bits() const { return bits_; }
  // Digest of every row printed so far, as RowDigest gives it for the same bytes.
  uint64_t Digest() const { return digest_.Value(); }
  bool KeepsRows() const { return keepRows_; }
  // Writes the paper as a 1-bit PNG (set = black). False with `error` set on failure,
  // also when the rows were not kept.
  bool WritePng(const std::string& path, std::string& error) const;
  const PaperSetup& Setup() const { return setup_; }

 private:
  int64_t RowBytes() const { return setup_.bytesPerRow > 0 ? setup_.bytesPerRow : 1; }
  void LayPass(const std::vector<uint16_t>& frame, int pass, int cartridgeMode);
  void LayFiringWord(uint16_t firing, int64_t firingIndex, bool reverse, int64_t firstRow);
  void SetPixel(int64_t row, int64_t x);

  PaperSetup setup_;                               // head and layout of the job
  std::array<int, kHolderSlots> cartridgeOfSlot_;  // cartridge in each holder slot, or -1
  bool keepRows_ = true;                           // hold every row, not just the last pass
  int64_t rows_ = 0;                               // rows printed so far
  int64_t firstHeldRow_ = 0;                       // paper row of the first row in bits_
  std::vector<uint8_t> bits_;                      // held rows, bytesPerRow bytes each
  RowDigest digest_;                               // digest of every finished pass
};

}  // namespace jetdesk
