#pragma once
// Font outlines for label text. A GlyphSource answers, for one selected font
// (face, cell height, escapement), the outline of each character as polygons of
// line and quadratic-spline records in 16.16 fixed point, y up, plus the cell
// increment that moves the pen to the next character.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jetdesk {

// A point in 16.16 fixed point, in plot units (one font pixel is one plot unit), y up.
struct FixedPoint {
  int32_t x;  // 16.16 fixed point
  int32_t y;  // 16.16 fixed point
};

// Record types of an outline polygon.
enum : uint16_t {
  kCurveLine = 1,             // straight lines through every point
  kCurveQuadraticSpline = 2,  // off-curve controls, last point on the curve
  kCurveCubicSpline = 3,      // Bezier controls (TrueType faces never give these)
};

// One curve record: a type and its points, the start being the previous record's end.
struct GlyphCurve {
  uint16_t type = kCurveLine;      // kCurveLine, kCurveQuadraticSpline or kCurveCubicSpline
  std::vector<FixedPoint> points;  // points after the current one
};

// One closed contour: its start point and the records that follow it.
struct GlyphPolygon {
  FixedPoint start{};               // first point of the contour
  std::vector<GlyphCurve> curves;   // records in order
};

// Outline and metrics of one character in the selected font.
struct GlyphOutline {
  std::vector<GlyphPolygon> polygons;  // empty for a character without ink (space)
  int32_t cellIncX = 0;  // pen advance along X, plot units (rotated with the escapement)
  int32_t cellIncY = 0;  // pen advance along Y, plot units, device sense (positive = down)
};

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Selects a face, a cell height in plot units and an escapement in tenths of a
  // degree counter-clockwise. Returns false (see LastError) when no such face exists.
  virtual bool SelectFont(std::string_view face, int32_t height, int32_t escapementTenths) = 0;
  // Fills `outline` for one character of the selected font. Returns false when the
  // font has nothing for it (outline empty, increments as far as known).
  virtual bool GetGlyphOutline(char32_t character, GlyphOutline& outline) = 0;
  // Human-readable reason of the last failure, UTF-8.
  virtual const std::string& LastError() const = 0;
};

// The platform glyph source: FreeType outlines of fonts found through fontconfig.
// "宋体" and "SimSun" resolve to AR PL UMing CN through an alias the program
// loads itself. Not thread-safe: one instance per thread.
std::unique_ptr<GlyphSource> CreateSystemGlyphSource();

}  // namespace jetdesk
