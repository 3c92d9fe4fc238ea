#pragma once
// The strokes of a drawing cut into bands of one swath height.

#include <cstdint>
#include <vector>

#include "platform/UserPrompt.h"
#include "plotfile/PlotDrawing.h"
#include "raster/BandStrokes.h"

namespace jetdesk {

// Band b holds the strokes whose Y lies in [b × bandHeight, (b + 1) × bandHeight], with Y
// measured from the band's top.
using BandLists = std::vector<BandStrokes>;

// Largest band count for which lists are created.
inline constexpr int32_t kMaxBandCount = 8388607;

// Replaces `bands` with bandCount empty lists; a count below 1 or above kMaxBandCount
// leaves it empty. Returns false when the lists cannot be held.
bool CreateBandLists(BandLists& bands, int32_t bandCount);

// Cuts every stroke of `drawing` at the band boundaries into `bands` (created before).
// bandHeight 0 shows "数据段宽度有误！" and returns false. Pieces of bands beyond the
// lists are dropped. Without the memory for the pieces it returns false with every list
// left empty.
bool SplitIntoBands(BandLists& bands, const PlotDrawing& drawing, int32_t bandHeight,
                    UserPrompt& prompt);

// As SplitIntoBands, but the drawing's strokes are consumed: their memory goes back to
// the system as they are cut, so that a long job never holds its strokes twice, and the
// drawing has none left afterwards. For the job slot, whose drawing is not shown.
bool MoveIntoBands(BandLists& bands, PlotDrawing& drawing, int32_t bandHeight, UserPrompt& prompt);

}  // namespace jetdesk
