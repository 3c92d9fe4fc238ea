#pragma once
// The transforms that place a drawing the way the plotter prints it. Each acts in
// place on one drawing and keeps its extents up to date.

#include <cstddef>
#include <cstdint>

#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// Raises maxX and maxY to cover every end, then, when drawing.rotate is set, turns the
// drawing a quarter (clockwise, or the other way when drawing.mirror is set).
void QuarterTurn(PlotDrawing& drawing);
// When drawing.mirror is set, mirrors X inside [0, maxX].
void MirrorX(PlotDrawing& drawing);
// Swaps the scale corrections between the axes after an extra quarter turn.
void SwapScale(PlotDrawing& drawing);
// Cuts a drawing wider than `maxWidthCm` into strips laid one below the other, with
// dashes and crosses for joining them, and sets widthM and lengthM. Returns false,
// changing nothing, when no strip fits the width or the strips would be more than
// `maxStrokes` strokes (what a drawing may hold).
bool SplitIntoStrips(PlotDrawing& drawing, float maxWidthCm, size_t maxStrokes);
// Removes what lies before `startUnits` along Y and moves the rest up. Returns false,
// changing nothing, when startUnits lies beyond maxY.
bool CutAtStart(PlotDrawing& drawing, int32_t startUnits);

}  // namespace jetdesk
