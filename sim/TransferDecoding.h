#pragma once
// Undoes what the host does to a frame on its way to the controller: the run-length
// tokens of a compressed frame and the nibble swap of the firing words.

#include <cstdint>
#include <vector>

namespace jetdesk {

// The words a compressed transfer stands for: the nine header words as they came, then
// the tokens from word 9 expanded (a word other than 0x0000/0xFFFF stands for itself;
// 0x0000 n and 0xFFFF n stand for n such words) up to the first 0x0000 0x0000 pair or the
// end of `received`. Stops at `maxWords` words.
std::vector<uint16_t> ExpandRuns(const std::vector<uint16_t>& received, int32_t maxWords);

// The frame as it was built: `received` expanded when `compressed`, cut or zero-filled
// to `frameWords` words, with the nibbles of words 9 onward swapped back.
std::vector<uint16_t> UndoTransfer(const std::vector<uint16_t>& received, bool compressed,
                                   int32_t frameWords);

}  // namespace jetdesk
