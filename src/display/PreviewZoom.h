#pragma once
// The preview's zoom, in percent: the fixed steps, their bounds, and the zoom that fits a
// whole drawing into the window.

#include <optional>

namespace jetdesk {

// Zoom the preview starts at and goes back to, percent.
inline constexpr int kZoomDefault = 100;
// The half-size zoom, percent.
inline constexpr int kZoomHalf = 50;
// Bounds the +20 and -20 steps keep to, percent.
inline constexpr int kZoomMin = 20;
inline constexpr int kZoomMax = 1000;
// One zoom step, percent.
inline constexpr int kZoomStep = 20;
// Pixels the preview keeps free along each side of the client area.
inline constexpr int kPreviewMargin = 25;

// `zoom` moved by `step` percent: a zoom outside kZoomMin … kZoomMax is first set to the
// nearer bound, and the result stays within them.
int SteppedZoom(int zoom, int step);

// The zoom that shows all of a drawing reaching `maxX` by `maxY` plot units in a client
// area of `clientWidth` by `clientHeight` pixels less the margins. At 100 % the drawing's
// height fills the area, so that is the zoom when the area is at least as wide for its
// height as the drawing; a wider drawing is zoomed out until its width fits (truncated,
// and possibly below kZoomMin). Nothing when the area is empty or the drawing is tiny
// against it.
std::optional<int> WindowRatioZoom(float maxX, float maxY, int clientWidth, int clientHeight);

}  // namespace jetdesk
