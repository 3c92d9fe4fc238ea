#include "sim/PaperModel.h"

#include <algorithm>

#include "platform/PngWriter.h"
#include "raster/NozzleMapping.h"

namespace jetdesk {
namespace {

// Passes of a frame with fewer than three cartridges, and where each lands in a word.
constexpr int kFourPasses = 4;
constexpr std::array<int, kFourPasses> kFourPassShift = {0, 2, 8, 10};
// Firing bits of the packed slot pair: column A of both slots and column B of both.
constexpr uint16_t kSlotPairMask = 0x0033;
// Highest cartridge mode (holder slots 2 and 3).
constexpr int kHighestMode = 3;
// With three or four cartridges pass 1 sits in the high byte.
constexpr uint16_t kByteMask = 0x00FF;
constexpr int kHighByteShift = 8;
// Firing bits per word that carry dots: column A of slots 0-3, then column B.
constexpr int kFiringBits = 8;
constexpr int kColumnBFirstBit = 4;
constexpr int kBitsPerByte = 8;

// Cartridge printing from each holder slot, or -1 for an empty slot.
std::array<int, kHolderSlots> CartridgeOfSlot(const PaperSetup& setup) {
  std::array<int, kHolderSlots> cartridge;
  cartridge.fill(-1);
  for (int k = setup.cartridges - 1; k >= 0; --k) {
    const int slot = setup.cartridgeSlot[static_cast<size_t>(k)];
    if (slot >= 0 && slot < kHolderSlots) cartridge[static_cast<size_t>(slot)] = k;
  }
  return cartridge;
}

}  // namespace

uint16_t UnpackPass(uint16_t word, int pass, int passes, int cartridgeMode) {
  if (passes == kFourPasses) {
    if (pass < 0 || pass >= kFourPasses || cartridgeMode < 1 || cartridgeMode > kHighestMode) {
      return 0;
    }
    const int up = kFourPassShift[static_cast<size_t>(pass)];
    return static_cast<uint16_t>(((word >> up) & kSlotPairMask) << (cartridgeMode - 1));
  }
  if (pass == 0) return static_cast<uint16_t>(word & kByteMask);
  if (pass == 1) return static_cast<uint16_t>((word >> kHighByteShift) & kByteMask);
  return 0;
}

Paper::Paper(const PaperSetup& setup, bool keepRows)
    : setup_(setup), cartridgeOfSlot_(CartridgeOfSlot(setup)), keepRows_(keepRows) {}

void Paper::LayFrame(const std::vector<uint16_t>& frame, int cartridgeMode) {
  for (int pass = 0; pass < setup_.PassesPerFrame(); ++pass) LayPass(frame, pass, cartridgeMode);
}

void Paper::LayPass(const std::vector<uint16_t>& frame, int pass, int cartridgeMode) {
  const int64_t firstRow = rows_;
  const auto passBytes = static_cast<size_t>(int64_t{setup_.RowCount()} * RowBytes());
  if (!keepRows_) {
    bits_.assign(passBytes, 0);
    firstHeldRow_ = firstRow;
  } else {
    bits_.resize(bits_.size() + passBytes, 0);
  }
  rows_ += setup_.RowCount();
  // Frame word j carries firing word j - 9.
  const int64_t words = std::min<int64_t>(setup_.firingWords, static_cast<int64_t>(frame.size()));
  const bool reverse = pass % 2 == 1;
  for (int64_t j = kFrameHeaderWords; j < words && setup_.firingSlots > 0; ++j) {
    const uint16_t firing =
        UnpackPass(frame[static_cast<size_t>(j)], pass, setup_.PassesPerFrame(), cartridgeMode);
    if (firing != 0) LayFiringWord(firing, j - kFrameHeaderWords, reverse, firstRow);
  }
  // A pass only ever marks its own rows, so they are final now.
  digest_.Update(bits_.data() + (bits_.size() - passBytes), passBytes);
}

void Paper::LayFiringWord(uint16_t firing, int64_t firingIndex, bool reverse, int64_t firstRow) {
  const int64_t slot = firingIndex % setup_.firingSlots;
  const int64_t column = firingIndex / setup_.firingSlots;
  if (slot >= kHp45Slots) return;
  for (int bit = 0; bit < kFiringBits; ++bit) {
    if ((firing & (1u << bit)) == 0) continue;
    const int holder = bit % kHolderSlots;
    const bool columnB = bit >= kColumnBFirstBit;
    const int k = cartridgeOfSlot_[static_cast<size_t>(holder)];
    if (k < 0) continue;
    const int32_t nozzle =
        (columnB ? InverseFiringSlotB() : InverseFiringSlotA())[static_cast<size_t>(slot)];
    if (nozzle == kNoNozzle || nozzle >= setup_.nozzlesPerCartridge) continue;
    const int64_t offset = (columnB ? setup_.offsetB : setup_.offsetA)[static_cast<size_t>(k)];
    // Reverse passes run right to left: the row was laid out mirrored.
    const int64_t x = reverse ? setup_.columns - offset -
                                    setup_.reverseShift[static_cast<size_t>(holder)] - column
                              : column - offset;
    SetPixel(firstRow + int64_t{k} * setup_.nozzlesPerCartridge + nozzle, x);
  }
}

void Paper::SetPixel(int64_t row, int64_t x) {
  const int64_t held = row - firstHeldRow_;
  if (x < 0 || x >= setup_.Width() || held < 0 || row >= rows_) return;
  bits_[static_cast<size_t>(held * RowBytes() + x / kBitsPerByte)] |=
      static_cast<uint8_t>(1u << (x % kBitsPerByte));
}

bool Paper::WritePng(const std::string& path, std::string& error) const {
  PngWriter png;
  const int64_t rows = Rows();
  if (rows < 1 || rows > UINT32_MAX || setup_.Width() < 1) {
    error = "nothing printed yet";
    return false;
  }
  if (!keepRows_) {
    error = "the printed rows were not kept";
    return false;
  }
  if (!png.Open(path, static_cast<uint32_t>(setup_.Width()), static_cast<uint32_t>(rows))) {
    error = png.Error();
    return false;
  }
  for (int64_t row = 0; row < rows; ++row) {
    if (!png.WriteRow(Row(row))) break;
  }
  if (!png.Close()) {
    error = png.Error();
    return false;
  }
  return true;
}

}  // namespace jetdesk
