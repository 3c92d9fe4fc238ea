#pragma once
// The one representation of everything the plotter draws: a flat list of straight
// strokes in plot units (0.025 mm; X across the paper, Y along the feed).

#include <cstdint>
#include <string>
#include <vector>

namespace jetdesk {

// Plot units per millimetre (one unit is 0.025 mm).
inline constexpr int kPlotUnitsPerMm = 40;
// Millimetres per plot unit.
inline constexpr float kMmPerPlotUnit = 0.025f;
// Metres per millimetre.
inline constexpr float kMetresPerMm = 0.001f;

// One straight stroke; direction carries no meaning for drawing.
struct PlotSegment {
  float x1;  // first end, X, plot units
  float y1;  // first end, Y, plot units
  float x2;  // second end, X, plot units
  float y2;  // second end, Y, plot units
};
static_assert(sizeof(PlotSegment) == 16);

// Growable, order-keeping list of strokes, owned by value.
using SegmentList = std::vector<PlotSegment>;

// Bounding box, plot units.
struct Extents {
  float minX = 0;  // smallest X, plot units
  float minY = 0;  // smallest Y, plot units
  float maxX = 0;  // largest X, plot units
  float maxY = 0;  // largest Y, plot units
};

// One plot file read into memory, with the settings the reader applies.
struct PlotDrawing {
  std::string sourcePath;   // path of the plot file last loaded
  float scaleX = 1.0f;      // factor on every X read from the file
  float scaleY = 1.0f;      // factor on every Y read from the file
  int32_t labelHeight = 0;  // glyph height for LB text, plot units; raised by SI
  bool flipY = true;        // mirror Y after reading (always set in this program)
  bool rotate = false;      // quarter-turn flag for the placement step
  bool mirror = false;      // mirror flag for the placement step
  Extents extents;          // bounding box of all segment ends, plot units
  float widthM = 0;         // X extent, metres (filled by the placement step)
  float lengthM = 0;        // Y extent, metres (filled by the placement step)
  SegmentList segments;     // the strokes
};

// Adds every element of `other` to the end of `list`, in order.
void AppendAll(SegmentList& list, const SegmentList& other);
// Removes the element at `index`, keeping the order of the rest.
void RemoveAt(SegmentList& list, size_t index);
// Minimum and maximum over both ends of all segments; all 0 for an empty list.
Extents ComputeExtents(const SegmentList& list);
// Widens `box` to cover both ends of every segment of `list`.
void ExtendExtents(Extents& box, const SegmentList& list);
// Frees the segments and zeroes the extents and the sizes in metres.
void Clear(PlotDrawing& drawing);
// Sets widthM and lengthM from the extents; both 0 for a drawing without strokes.
void Measure(PlotDrawing& drawing);

}  // namespace jetdesk
