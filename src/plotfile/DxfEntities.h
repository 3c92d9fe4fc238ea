#pragma once
// A DXF drawing as read, before anything is drawn: its blocks, its entities and what
// its header and texts say about units and the pattern convention. Coordinates are in
// the file's own unit; angles as named.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "plotfile/AamaLayers.h"
#include "plotfile/PlaneTransform.h"

namespace jetdesk {

// A point, file units.
using DxfPoint = PlanePoint;

// A polyline vertex; the bulge bends the way to the next vertex into an arc.
struct DxfVertex {
  double x = 0;      // file units
  double y = 0;      // file units
  double bulge = 0;  // tangent of a quarter of the arc's angle, counter-clockwise positive
};

// LINE, POLYLINE and LWPOLYLINE.
struct DxfPath {
  std::vector<DxfVertex> vertices;  // in drawing order
  bool closed = false;              // the last vertex joins the first
};

// ARC and CIRCLE (a circle goes from 0 to 360 degrees).
struct DxfArc {
  DxfPoint centre;        // file units
  double radius = 0;      // file units
  double startDeg = 0;    // start angle, degrees counter-clockwise from X
  double endDeg = 360.0;  // end angle, degrees counter-clockwise from X
};

// ELLIPSE.
struct DxfEllipse {
  DxfPoint centre;               // file units
  DxfPoint majorAxis;            // end of the major axis from the centre, file units
  double ratio = 1;              // minor axis over major axis
  double startParam = 0;         // start parameter, radians
  double endParam = 6.28318530;  // end parameter, radians
};

// SPLINE: a NURBS curve, or only the points it passes through.
struct DxfSpline {
  int degree = 3;                   // polynomial degree
  std::vector<double> knots;        // knot vector
  std::vector<DxfPoint> controls;   // control points, file units
  std::vector<double> weights;      // one per control point
  std::vector<DxfPoint> fitPoints;  // points on the curve, file units
};

// POINT.
struct DxfMark {
  DxfPoint at;  // file units
};

// Which part of a text sits on its anchor point, along the line.
enum class TextAlongAnchor { kLeft, kCentre, kRight };
// Which part of a text sits on its anchor point, across the line.
enum class TextAcrossAnchor { kBaseline, kBottom, kMiddle, kTop };

// TEXT and MTEXT: lines of plain text.
struct DxfText {
  DxfPoint anchor;                                        // file units
  double height = 0;                                      // capital height, file units
  double widthFactor = 1;                                 // stretch along the line
  double angleDeg = 0;                                    // direction, degrees counter-clockwise
  double lineSpacing = 0;                                 // baseline to baseline, file units
  TextAlongAnchor along = TextAlongAnchor::kLeft;         // horizontal alignment
  TextAcrossAnchor across = TextAcrossAnchor::kBaseline;  // vertical alignment
  std::vector<std::string> lines;                         // UTF-8, first line on top
};

// INSERT: a block placed, possibly as a grid of copies.
struct DxfInsert {
  std::string block;      // name of the block placed
  DxfPoint at;            // insertion point, file units
  double scaleX = 1;      // factor along the block's X
  double scaleY = 1;      // factor along the block's Y
  double angleDeg = 0;    // rotation, degrees counter-clockwise
  int columns = 1;        // copies along the rotated X
  int rows = 1;           // copies along the rotated Y
  double columnStep = 0;  // distance between columns, file units
  double rowStep = 0;     // distance between rows, file units
};

using DxfShape = std::variant<DxfPath, DxfArc, DxfEllipse, DxfSpline, DxfMark, DxfText, DxfInsert>;

struct DxfEntity {
  uint32_t layer = 0;  // index into DxfDrawing::layers
  DxfShape shape;      // what it draws
};

struct DxfBlock {
  DxfPoint base;                    // base point, file units
  std::vector<DxfEntity> entities;  // in file order
};

// Name of the layer entities in a block take from the INSERT that places them.
inline constexpr const char* kByBlockLayer = "0";

// What the reader learns about a DXF file besides its strokes.
struct DxfSummary {
  DxfConvention convention = DxfConvention::kPlain;  // pattern convention
  std::string styleName;                  // "Style Name" of a pattern file; empty if none
  std::string unitName;                   // unit the coordinates are in ("mm", "inch"…)
  double mmPerUnit = 1;                   // millimetres per file unit
  int pieces = 0;                         // INSERTs in the drawing itself (pattern pieces)
  std::map<std::string, size_t> skipped;  // entity type → how many were not drawn
};

struct DxfDrawing {
  std::vector<std::string> layers;                   // layer names by index
  std::unordered_map<std::string, DxfBlock> blocks;  // by name
  std::vector<DxfEntity> entities;                   // the ENTITIES section
  int insUnits = 0;                                  // $INSUNITS; 0 when not given
  int measurement = -1;                              // $MEASUREMENT; -1 when not given
  std::string unitsText;                             // the value of a "Units:" text
  bool patternTexts = false;  // texts of the pattern convention ("Style Name:"…) were seen
  bool astmText = false;      // a text names the ASTM convention
  DxfSummary summary;         // filled as far as reading knows
};

}  // namespace jetdesk
