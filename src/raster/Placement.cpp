#include "raster/Placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Numeric.h"

namespace jetdesk {
namespace {

// Strip width from MAXWIDTH: centimetres to plot units with the unit length in double
// precision (180 cm must give exactly 72000 units), less a 25 mm overlap.
constexpr double kMmPerCm = 10.0;
constexpr double kUnitLengthMm = 0.025;
constexpr int64_t kStripOverlapUnits = 1000;
// Left edge of every strip after the cut, plot units.
constexpr float kStripLeft = 500.0f;
// Gap above each strip; also what the pitch adds to the drawing's length, plot units.
constexpr float kStripGap = 1800.0f;
// Added below the last strip to the new maxY, plot units.
constexpr float kStripBottomMargin = 500.0f;
// Joining dashes: one every pitch, this long, plot units.
constexpr int64_t kDashPitch = 400;
constexpr float kDashLength = 200.0f;
// Joint crosses: one every pitch, the second of a pair this much lower, plot units.
constexpr float kJointPitch = 6000.0f;
constexpr float kJointPairOffset = 3000.0f;
// A cross spans this much across and half of it either side of its centre line.
constexpr float kCrossWidth = 1000.0f;
constexpr float kCrossHalfHeight = 500.0f;
// Sizes of a cut drawing: the strip width plus the left margin, and the joins added to
// the length, metres.
constexpr float kStripExtraWidthM = 0.0125f;
constexpr float kStripExtraLengthM = 0.175f;

void RaiseMaxima(PlotDrawing& drawing) {
  // Kept in registers: written into the drawing every stroke, each would have to be read
  // back from memory in case a stroke lay on top of it.
  float maxX = drawing.extents.maxX;
  float maxY = drawing.extents.maxY;
  for (const PlotSegment& s : drawing.segments) {
    maxX = std::max({maxX, s.x1, s.x2});
    maxY = std::max({maxY, s.y1, s.y2});
  }
  drawing.extents.maxX = maxX;
  drawing.extents.maxY = maxY;
}

// Where the strips go: fixed for one cut.
struct StripLayout {
  int64_t width = 0;  // d: plot units of X per strip
  int32_t count = 0;  // n: strips
  float length = 0;   // M: maxY of the drawing being cut, plot units
  float pitch = 0;    // P: Y distance from one strip's top to the next one's
  float StripStart(int32_t k) const { return static_cast<float>(k * width); }
  float Top(int32_t k) const { return static_cast<float>(k) * pitch + kStripGap; }
  float Right() const { return static_cast<float>(width) + kStripLeft; }
};

// Appends the pieces of one stroke that fall into the strips. Only a stroke with
// x1 < x2 can leave a strip, so only those need the slope; a vertical one lies inside
// one strip or outside all of them.
void CutStroke(PlotSegment s, const StripLayout& strips, SegmentList& out) {
  if (s.x1 > s.x2) s = {s.x2, s.y2, s.x1, s.y1};
  const float slope = s.x2 > s.x1 ? (s.y2 - s.y1) / (s.x2 - s.x1) : 0.0f;
  const float right = strips.Right();
  // Start one strip early so that rounding of x1 / d can never skip the first one.
  const int32_t around = TruncateToInt32(s.x1 / static_cast<float>(strips.width));
  int32_t k = around > 0 ? around - 1 : 0;
  for (; k < strips.count; ++k) {
    const float xs = strips.StripStart(k);
    const float xe = strips.StripStart(k + 1);
    if (xs > s.x2) break;
    const float top = strips.Top(k);
    const bool firstInside = xs <= s.x1 && s.x1 < xe;
    const bool secondInside = xs <= s.x2 && s.x2 < xe;
    if (firstInside && secondInside) {
      out.push_back({s.x1 - xs + kStripLeft, s.y1 + top, s.x2 - xs + kStripLeft, s.y2 + top});
    } else if (firstInside && xe <= s.x2) {
      out.push_back({s.x1 - xs + kStripLeft, s.y1 + top, right, s.y1 + slope * (xe - s.x1) + top});
    } else if (s.x1 < xs && secondInside) {
      out.push_back(
          {kStripLeft, s.y2 - slope * (s.x2 - xs) + top, s.x2 - xs + kStripLeft, s.y2 + top});
    } else if (s.x1 < xs && xe <= s.x2) {
      out.push_back(
          {kStripLeft, s.y1 + slope * (xs - s.x1) + top, right, s.y2 - slope * (s.x2 - xe) + top});
    }
  }
}

// Two diagonals over [x, x + 1000] crossing at height y.
void AddCross(SegmentList& out, float x, float y) {
  out.push_back({x, y - kCrossHalfHeight, x + kCrossWidth, y + kCrossHalfHeight});
  out.push_back({x, y + kCrossHalfHeight, x + kCrossWidth, y - kCrossHalfHeight});
}

// Number of joint-cross rows of a strip of length M: j = 0, 1, … while j < (M − 3000) / 6000.
int64_t JointRows(float length) {
  const float limit = (length - kJointPairOffset) / kJointPitch;
  if (!(limit > 0)) return 0;
  return TruncateToInt64(std::ceil(limit));
}

// Dashes at u = first, first + 400, … while u < limit.
int64_t DashCount(int64_t first, double limit) {
  if (!(limit > static_cast<double>(first))) return 0;
  return TruncateToInt64(std::ceil((limit - static_cast<double>(first)) / kDashPitch));
}

// The marks that let the strips be joined again: dashes along the cut edges, crosses
// at the joints, dashes along top and bottom, and a cross at the bottom.
void AddStripMarks(SegmentList& out, const StripLayout& strips, int32_t i) {
  const bool last = i == strips.count - 1;
  const bool odd = i % 2 != 0;
  const float d = static_cast<float>(strips.width);
  const float top = strips.Top(i);
  const float bottom = top + strips.length;

  for (int64_t u = 0; static_cast<double>(u) < static_cast<double>(strips.length);
       u += kDashPitch) {
    const float y = top + static_cast<float>(u);
    if (i > 0) out.push_back({kStripLeft, y, kStripLeft, y + kDashLength});
    if (!last) out.push_back({strips.Right(), y, strips.Right(), y + kDashLength});
  }
  const int64_t jointRows = JointRows(strips.length);
  for (int64_t j = 0; j < jointRows; ++j) {
    const float b = top + kJointPitch * static_cast<float>(j);
    if (!last) {
      AddCross(out, d, b);
      if (!odd) AddCross(out, d, b + kJointPairOffset);
    }
    if (i > 0) {
      AddCross(out, 0.0f, b);
      if (odd) AddCross(out, 0.0f, b + kJointPairOffset);
    }
  }
  for (int64_t v = kDashPitch; v < strips.width + static_cast<int64_t>(kStripLeft);
       v += kDashPitch) {
    const float x = static_cast<float>(v);
    out.push_back({x, top, x + kDashLength, top});
    if (!last) out.push_back({x, bottom, x + kDashLength, bottom});
  }
  if (!last) AddCross(out, odd ? 0.0f : d, bottom);
}

// Upper bound of the marks of all strips, to refuse a cut that cannot be held before
// any work is done.
double MarkBound(const StripLayout& strips) {
  const double perStrip =
      2.0 * static_cast<double>(DashCount(0, static_cast<double>(strips.length))) +
      8.0 * static_cast<double>(JointRows(strips.length)) +
      2.0 * static_cast<double>(DashCount(kDashPitch, static_cast<double>(strips.Right()))) + 2.0;
  return perStrip * strips.count;
}

}  // namespace

void QuarterTurn(PlotDrawing& drawing) {
  RaiseMaxima(drawing);
  if (!drawing.rotate) return;
  Extents& box = drawing.extents;
  if (!drawing.mirror) {
    const float m = box.maxY;
    for (PlotSegment& s : drawing.segments) s = {m - s.y1, s.x1, m - s.y2, s.x2};
  } else {
    const float m = box.maxX;
    for (PlotSegment& s : drawing.segments) s = {s.y1, m - s.x1, s.y2, m - s.x2};
  }
  std::swap(box.maxX, box.maxY);
}

void MirrorX(PlotDrawing& drawing) {
  if (!drawing.mirror) return;
  const float m = drawing.extents.maxX;
  float newMaxX = 0;
  for (PlotSegment& s : drawing.segments) {
    s.x1 = m - s.x1;
    s.x2 = m - s.x2;
    newMaxX = std::max({newMaxX, s.x1, s.x2});
  }
  drawing.extents.maxX = newMaxX;
}

void SwapScale(PlotDrawing& drawing) {
  const float scaleX = drawing.scaleX;
  const float scaleY = drawing.scaleY;
  for (PlotSegment& s : drawing.segments) {
    s.x1 = s.x1 / scaleX * scaleY;
    s.x2 = s.x2 / scaleX * scaleY;
    s.y1 = s.y1 / scaleY * scaleX;
    s.y2 = s.y2 / scaleY * scaleX;
  }
  RaiseMaxima(drawing);
}

bool SplitIntoStrips(PlotDrawing& drawing, float maxWidthCm, size_t maxStrokes) {
  StripLayout strips;
  strips.width = TruncateToInt32(static_cast<double>(maxWidthCm) * kMmPerCm / kUnitLengthMm) -
                 kStripOverlapUnits;
  // A machine narrower than the overlap has no room for any strip.
  if (strips.width <= 0) return false;
  const Extents& box = drawing.extents;
  strips.count = std::max(1, TruncateToInt32(box.maxX / static_cast<float>(strips.width) + 1.0f));
  strips.length = box.maxY;
  strips.pitch = strips.length + kStripGap;

  const double marks = MarkBound(strips);
  const auto limit = static_cast<double>(maxStrokes);
  if (marks + static_cast<double>(drawing.segments.size()) > limit) return false;
  SegmentList placed;
  placed.reserve(drawing.segments.size() + drawing.segments.size() / 8 +
                 static_cast<size_t>(marks));
  for (const PlotSegment& s : drawing.segments) {
    CutStroke(s, strips, placed);
    if (placed.size() > maxStrokes) return false;
  }
  for (int32_t i = 0; i < strips.count; ++i) AddStripMarks(placed, strips, i);

  const float widthBeforeM = drawing.widthM;
  drawing.segments = std::move(placed);
  drawing.extents.maxX = strips.Right();
  drawing.extents.maxY = static_cast<float>(strips.count) * strips.pitch + kStripBottomMargin;
  drawing.widthM =
      static_cast<float>(strips.width) * kMmPerPlotUnit * kMetresPerMm + kStripExtraWidthM;
  drawing.lengthM = widthBeforeM * static_cast<float>(strips.count) + kStripExtraLengthM;
  return true;
}

bool CutAtStart(PlotDrawing& drawing, int32_t startUnits) {
  if (static_cast<double>(startUnits) > static_cast<double>(drawing.extents.maxY)) return false;
  const auto start = static_cast<float>(startUnits);
  const auto shift = static_cast<float>(int64_t{startUnits} + 1);
  // A stroke crossing the start line keeps the part from the line on: its first end
  // moves along the stroke to the line, which lands just inside the new top.
  constexpr float kCrossingTop = 1.0f;
  SegmentList& list = drawing.segments;
  size_t kept = 0;
  for (PlotSegment s : list) {
    if (s.y1 > s.y2) s = {s.x2, s.y2, s.x1, s.y1};
    if (s.y2 < start) continue;
    if (s.y1 < start) {
      s.x1 += (s.x2 - s.x1) * ((start - s.y1) / (s.y2 - s.y1));
      s.y1 = kCrossingTop;
      s.y2 -= shift;
    } else {
      s.y1 -= shift;
      s.y2 -= shift;
    }
    list[kept++] = s;
  }
  list.resize(kept);
  drawing.extents.maxY -= start;
  return true;
}

}  // namespace jetdesk
