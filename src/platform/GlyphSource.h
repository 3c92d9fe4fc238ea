#pragma once
// Font outlines for label text. A GlyphSource answers, for one selected font
// (face, cell height, escapement), the outline of each character as polygons of
// line and quadratic-spline records in 16.16 fixed point, y up, plus the cell
// increment that moves the pen to the next character.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jetdesk {

// One in 16.16 fixed point.
inline constexpr int32_t kFixedOne = 65536;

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

// One closed contour: its start point and the records that follow it. The way back
// from the last record's end to the start is implied, never a record of its own.
struct GlyphPolygon {
  FixedPoint start{};              // first point of the contour, always on the curve
  std::vector<GlyphCurve> curves;  // records in order
};

// Outline and metrics of one character in the selected font.
struct GlyphOutline {
  std::vector<GlyphPolygon> polygons;  // empty for a character without ink (space)
  int32_t cellIncX = 0;  // pen advance along X, plot units (rotated with the escapement)
  int32_t cellIncY = 0;  // pen advance along Y, plot units, device sense (positive = down)
};

// How an outline point relates to the curve.
enum class PointKind : uint8_t {
  kOnCurve,           // the curve passes through it
  kQuadraticControl,  // TrueType control point
  kCubicControl,      // Bezier control point
};

// One point of a font's closed contour as the font file stores it.
struct ContourPoint {
  FixedPoint at;   // position, 16.16 fixed point plot units, y up
  PointKind kind;  // on the curve or a control
};

// Turns one closed contour into the records of a native TrueType outline: the start is
// the first on-curve point (halfway between the last and first controls when none is
// on the curve); each run of on-curve points is one line record; each run of controls
// is one spline record ending at the on-curve point after it (the start when the
// contour ends with controls); implied points between controls are not listed.
// Returns false, leaving `polygon` alone, for a contour of fewer than two points.
bool ContourToPolygon(std::span<const ContourPoint> contour, GlyphPolygon& polygon);

class GlyphSource {
 public:
  virtual ~GlyphSource() = default;
  // Selects a face, a cell height in plot units (ascent plus descent; negative means
  // the em height, 0 a small default) and an escapement in tenths of a degree
  // counter-clockwise. Returns false (see LastError) when no such face exists or the
  // size cannot be held in 16.16 fixed point; nothing is selected then.
  virtual bool SelectFont(std::string_view face, int32_t height, int32_t escapementTenths) = 0;
  // Fills `outline` for one character of the selected font. Returns false when the
  // font has nothing for it: a character missing from the font gets no polygons and
  // the advance of the font's missing-glyph box; without a selected font all is 0.
  virtual bool GetGlyphOutline(char32_t character, GlyphOutline& outline) = 0;
  // Human-readable reason of the last failure, UTF-8, fit to show to the user.
  virtual const std::string& LastError() const = 0;

  // True on the first call for this source, false afterwards, so that a font problem
  // is shown to the user once instead of for every label.
  bool ClaimFailureReport() { return !failureReported_.exchange(true); }

 private:
  // ClaimFailureReport has answered true; one source serves several threads.
  std::atomic<bool> failureReported_ = false;
};

// The platform glyph source: FreeType outlines of fonts found through fontconfig.
// "宋体" and "SimSun" resolve to AR PL UMing CN through an alias the program
// loads itself into a fontconfig configuration of its own; the process-wide one is
// left alone. Safe to share between threads: each calling thread gets a FreeType source
// of its own (the user-interface thread measures files while the print thread draws the
// leader). Never null.
std::unique_ptr<GlyphSource> CreateSystemGlyphSource();

}  // namespace jetdesk
