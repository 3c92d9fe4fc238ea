#include "plotfile/TextStrokes.h"

#include <algorithm>
#include <cmath>

#include "platform/TextCodec.h"

namespace jetdesk {

namespace {

// Tenths of a degree per degree (font escapement unit).
constexpr float kTenthsPerDegree = 10.0f;
// A full turn in tenths of a degree.
constexpr float kTenthsPerTurn = 3600.0f;
// Extra room between two characters, plot units.
constexpr int64_t kCharacterGap = 3;
// Where PlaceLabelBlock puts the lower left corner of a label block, plot units.
constexpr float kLabelOriginX = 13000.0f;
constexpr float kLabelOriginY = 144.0f;
// Shown once per outline record of a type that cannot be drawn.
constexpr std::string_view kUnsupportedFontMessage = "字体不支持";

// A point in whole plot units; 64 bits so that far-out pen positions cannot overflow.
struct Point {
  int64_t x;  // plot units
  int64_t y;  // plot units
};

// Whole part of a 16.16 value, truncated toward zero also for negative values.
int64_t FixedToInt(int32_t value) {
  return value / kFixedOne;
}

// Escapement in tenths of a degree, truncated toward zero. Angles beyond a full turn
// are reduced first: the direction is the same and the value then fits an int32.
int32_t EscapementOf(float angleDegrees) {
  const float tenths = angleDegrees * kTenthsPerDegree;
  if (!std::isfinite(tenths)) return 0;
  return static_cast<int32_t>(std::fmod(tenths, kTenthsPerTurn));
}

void Extend(Extents& box, Point p) {
  const auto x = static_cast<float>(p.x);
  const auto y = static_cast<float>(p.y);
  box.minX = std::min(box.minX, x);
  box.maxX = std::max(box.maxX, x);
  box.minY = std::min(box.minY, y);
  box.maxY = std::max(box.maxY, y);
}

void AddSegment(SegmentList& segments, Point from, Point to) {
  segments.push_back({static_cast<float>(from.x), static_cast<float>(from.y),
                      static_cast<float>(to.x), static_cast<float>(to.y)});
}

// Draws one polygon of a glyph whose cell has its top left corner at `pen`. Line and
// spline records alike become polylines through their points: at plot resolution the
// controls lie close enough to the curve.
void DrawPolygon(const GlyphPolygon& polygon, Point pen, int32_t height, SegmentList& segments,
                 Extents& box, UserPrompt& prompt) {
  const int64_t base = pen.y - height;
  const Point start{FixedToInt(polygon.start.x) + pen.x, base + FixedToInt(polygon.start.y)};
  Point current = start;
  for (const GlyphCurve& curve : polygon.curves) {
    if (curve.type == kCurveLine || curve.type == kCurveQuadraticSpline) {
      for (const FixedPoint& fixed : curve.points) {
        const Point p{FixedToInt(fixed.x) + pen.x, pen.y + FixedToInt(fixed.y) - height};
        AddSegment(segments, current, p);
        current = p;
      }
    } else {
      prompt.ShowMessage(kUnsupportedFontMessage);
    }
    Extend(box, current);
  }
  AddSegment(segments, current, start);
}

}  // namespace

bool RenderTextStrokes(SegmentList& segments, Extents& box, const TextRequest& request,
                       TextBoxStart boxStart, GlyphSource& glyphs, UserPrompt& prompt) {
  if (request.text.empty()) return true;
  if (!glyphs.SelectFont(request.face, request.height, EscapementOf(request.angle))) {
    if (glyphs.ClaimFailureReport()) prompt.ShowMessage(glyphs.LastError());
    return false;
  }
  if (boxStart == TextBoxStart::kAtPen) {
    const auto x = static_cast<float>(request.x);
    const auto y = static_cast<float>(request.y);
    box = {x, y, x, y};
  }
  Point pen{request.x, request.y};
  GlyphOutline outline;
  for (char32_t character : Utf8ToCodePoints(request.text)) {
    // A character without an outline (space, or missing from the font) only moves the pen.
    glyphs.GetGlyphOutline(character, outline);
    for (const GlyphPolygon& polygon : outline.polygons) {
      DrawPolygon(polygon, pen, request.height, segments, box, prompt);
    }
    // The increments are in device sense: y grows downward there.
    pen.x += outline.cellIncX + kCharacterGap;
    pen.y -= outline.cellIncY;
  }
  return true;
}

bool RenderTextStrokes(TextStrokeSet& set, const TextRequest& request, GlyphSource& glyphs,
                       UserPrompt& prompt) {
  return RenderTextStrokes(set.segments, set.box, request, TextBoxStart::kAtPen, glyphs, prompt);
}

bool RenderLabelLines(TextStrokeSet& set, const std::vector<std::string>& lines,
                      GlyphSource& glyphs, UserPrompt& prompt) {
  bool ok = true;
  int32_t y = 0;
  for (const std::string& line : lines) {
    TextRequest request;
    request.height = kLabelBlockHeight;
    request.y = y;
    request.text = line;
    request.angle = kLabelBlockAngle;
    ok = RenderTextStrokes(set, request, glyphs, prompt) && ok;
    y += kLabelBlockLinePitch;
  }
  return ok;
}

int32_t PlaceLabelBlock(TextStrokeSet& set, float dx, float dy) {
  Extents box = set.box;
  ExtendExtents(box, set.segments);
  set.box = {kLabelOriginX, kLabelOriginY, (box.maxX - box.minX) + kLabelOriginX,
             (box.maxY - box.minY) + kLabelOriginY};
  // Normalise, mirror across the block's vertical centre line, then move.
  const float mirrorSum = set.box.minX + set.box.maxX;
  for (PlotSegment& s : set.segments) {
    s.x1 = mirrorSum - (s.x1 - box.minX + kLabelOriginX) + dx;
    s.x2 = mirrorSum - (s.x2 - box.minX + kLabelOriginX) + dx;
    s.y1 = s.y1 - box.minY + kLabelOriginY + dy;
    s.y2 = s.y2 - box.minY + kLabelOriginY + dy;
  }
  return static_cast<int32_t>(set.segments.size() * sizeof(PlotSegment));
}

}  // namespace jetdesk
