#include "plotfile/PlotDrawing.h"

#include <algorithm>

namespace jetdesk {

void AppendAll(SegmentList& list, const SegmentList& other) {
  list.insert(list.end(), other.begin(), other.end());
}

void RemoveAt(SegmentList& list, size_t index) {
  if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

Extents ComputeExtents(const SegmentList& list) {
  if (list.empty()) return {};
  Extents box{list[0].x1, list[0].y1, list[0].x1, list[0].y1};
  ExtendExtents(box, list);
  return box;
}

void ExtendExtents(Extents& box, const SegmentList& list) {
  // Kept in registers: written through `box` every stroke, each would have to be read back
  // from memory in case a stroke lay on top of it.
  Extents grown = box;
  for (const PlotSegment& s : list) {
    grown.minX = std::min({grown.minX, s.x1, s.x2});
    grown.maxX = std::max({grown.maxX, s.x1, s.x2});
    grown.minY = std::min({grown.minY, s.y1, s.y2});
    grown.maxY = std::max({grown.maxY, s.y1, s.y2});
  }
  box = grown;
}

void Clear(PlotDrawing& drawing) {
  SegmentList().swap(drawing.segments);
  drawing.extents = {};
  drawing.widthM = 0;
  drawing.lengthM = 0;
}

void Measure(PlotDrawing& drawing) {
  if (drawing.segments.empty()) {
    // The Y flip leaves an empty drawing with maxY below minY; it has no size.
    drawing.widthM = 0;
    drawing.lengthM = 0;
    return;
  }
  const Extents& box = drawing.extents;
  drawing.widthM = (box.maxX - box.minX) * kMmPerPlotUnit * kMetresPerMm;
  drawing.lengthM = (box.maxY - box.minY) * kMmPerPlotUnit * kMetresPerMm;
}

}  // namespace jetdesk
