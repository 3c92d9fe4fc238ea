#include "MarkerGenerator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

#include "plotfile/PlotDrawing.h"

namespace jetdesk {
namespace {

// Plot units per centimetre and per metre.
constexpr double kUnitsPerCm = kPlotUnitsPerMm * 10.0;
constexpr double kUnitsPerM = kPlotUnitsPerMm * 1000.0;

// Longest straight step on a curved edge, plot units. CAD programs sample curves
// finely for markers; this value sets the file size (about 50 MB for 1.8 m x 20 m).
constexpr double kCurveStep = 0.14 * kPlotUnitsPerMm;
// Free border inside the frame, and the strip at the start that holds the title.
constexpr double kMargin = 1.0 * kUnitsPerCm;
constexpr double kTitleStrip = 3.0 * kUnitsPerCm;
// Clearance between neighbouring pieces.
constexpr double kPieceGap = 0.3 * kUnitsPerCm;
// Width of one column of the nesting skyline.
constexpr double kSkylineCell = 0.5 * kUnitsPerCm;
// Distance from the cut line to the sew line.
constexpr double kSeamAllowance = 1.0 * kUnitsPerCm;
// Depth of a notch cut into the edge.
constexpr double kNotchDepth = 0.6 * kUnitsPerCm;
// Half the span of a drill-hole cross.
constexpr double kDrillArm = 0.3 * kUnitsPerCm;
// Grainline arrowheads: length along the line and half their spread.
constexpr double kArrowLength = 1.0 * kUnitsPerCm;
constexpr double kArrowSpread = 0.35 * kUnitsPerCm;
// Spacing of label lines, across the text direction.
constexpr double kLabelLineSpacing = 0.7 * kUnitsPerCm;
// Length of the metre ticks on the frame.
constexpr double kTickLength = 0.8 * kUnitsPerCm;
// The stream variant hands the text over in chunks of about this size, bytes.
constexpr size_t kChunkBytes = size_t{1} << 20;
// End of a label's text.
constexpr char kEtx = '\x03';

// splitmix64: small, fast and identical everywhere (the std:: distributions differ
// between library versions, which would change the bytes for a seed).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi).
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
  }
  // Uniform integer in [0, n).
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
  bool Chance(double p) { return Uniform(0, 1) < p; }

 private:
  uint64_t state_;  // generator state
};

struct Vec {
  double x;  // unit box or plot units, as the context says
  double y;  // unit box or plot units, as the context says
};

Vec Lerp(Vec a, Vec b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// One edge of an outline: a cubic Bezier, or a straight line plotted as one step.
struct Edge {
  Vec p0;                 // start
  Vec c1;                 // first control
  Vec c2;                 // second control
  Vec p3;                 // end
  bool straight = false;  // plotted as a single stroke
};

Edge Line(Vec a, Vec b) {
  return {a, Lerp(a, b, 1.0 / 3), Lerp(a, b, 2.0 / 3), b, true};
}
Edge Curve(Vec a, Vec c1, Vec c2, Vec b) {
  return {a, c1, c2, b, false};
}

Vec PointAt(const Edge& e, double t) {
  const double s = 1 - t;
  const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
  return {a * e.p0.x + b * e.c1.x + c * e.c2.x + d * e.p3.x,
          a * e.p0.y + b * e.c1.y + c * e.c2.y + d * e.p3.y};
}

Vec TangentAt(const Edge& e, double t) {
  const double s = 1 - t;
  const double a = 3 * s * s, b = 6 * s * t, c = 3 * t * t;
  return {a * (e.c1.x - e.p0.x) + b * (e.c2.x - e.c1.x) + c * (e.p3.x - e.c2.x),
          a * (e.c1.y - e.p0.y) + b * (e.c2.y - e.c1.y) + c * (e.p3.y - e.c2.y)};
}

double Distance(Vec a, Vec b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

// A pattern piece drawn in the unit box: u across the roll, v along the grain. The
// grainline runs down the middle (u = 0.5), the labels beside it.
struct Shape {
  std::vector<Edge> edges;                // closed outline, each edge starting where the last ended
  std::vector<double> notches;            // notch places: edge index plus fraction along the edge
  std::vector<Vec> drills;                // drill-hole centres
  std::vector<std::array<Vec, 2>> marks;  // short inner strokes: buttonholes
};

// The pieces of a shirt. Names are GB18030, as a Chinese CAD program writes them.
enum PieceKind {
  kFront,
  kBack,
  kSleeve,
  kYoke,
  kCollar,
  kCollarStand,
  kCuff,
  kPocket,
  kPieceKindCount
};

struct PieceKindInfo {
  std::string_view name;  // GB18030 bytes
  double minWidth;        // narrowest size M piece, cm
  double maxWidth;        // widest size M piece, cm
  double minHeight;       // shortest size M piece, cm
  double maxHeight;       // longest size M piece, cm
  int copies;             // pieces per garment; every second one is mirrored
  bool across;            // labels run across the piece (short, wide pieces)
};

constexpr std::array<PieceKindInfo, kPieceKindCount> kPieceKinds = {{
    {"\xC7\xB0\xC6\xAC", 24, 31, 50, 60, 2, false},  // 前片 front
    {"\xBA\xF3\xC6\xAC", 42, 54, 52, 60, 1, false},  // 后片 back
    {"\xD0\xE4\xD7\xD3", 38, 48, 46, 58, 2, false},  // 袖子 sleeve
    {"\xB9\xFD\xBC\xE7", 44, 52, 12, 16, 2, true},   // 过肩 yoke
    {"\xC1\xEC\xD7\xD3", 36, 46, 8, 12, 2, true},    // 领子 collar
    {"\xC1\xEC\xD7\xF9", 40, 46, 6, 8, 2, true},     // 领座 collar stand
    {"\xD0\xE4\xBF\xDA", 22, 27, 10, 13, 4, true},   // 袖口 cuff
    {"\xBF\xDA\xB4\xFC", 12, 15, 14, 17, 1, false},  // 口袋 pocket
}};

// A size of the style: its name and how much its pieces grow over size M.
struct GarmentSize {
  std::string_view name;  // as printed on the pieces
  double grade;           // factor on piece width and height
};
constexpr std::array<GarmentSize, 4> kSizes = {{{"S", 0.95}, {"M", 1.0}, {"L", 1.05}, {"XL", 1.1}}};
// Size of each garment in turn, as a cutting ratio S:1 M:2 L:2 XL:1 lays them out.
constexpr std::array<int, 6> kSizeRatio = {0, 1, 1, 2, 2, 3};

// Moves a control point by up to `amount` in each direction, staying inside the box.
Vec Jitter(Random& random, Vec p, double amount) {
  return {std::clamp(p.x + random.Uniform(-amount, amount), 0.0, 1.0),
          std::clamp(p.y + random.Uniform(-amount, amount), 0.0, 1.0)};
}

Shape FrontShape(Random& r) {
  const Vec hemCf{0, 0}, hemSide{1, 0.03}, underarm{0.93, 0.6}, shoulder{0.8, 0.96}, neck{0.4, 1},
      neckCf{0, r.Uniform(0.8, 0.86)};
  Shape s;
  s.edges = {Curve(hemCf, {0.33, 0}, {0.66, 0}, hemSide),
             Curve(hemSide, Jitter(r, {0.97, 0.25}, 0.02), Jitter(r, {0.94, 0.45}, 0.02), underarm),
             Curve(underarm, Jitter(r, {0.8, 0.62}, 0.03), Jitter(r, {0.76, 0.78}, 0.03), shoulder),
             Line(shoulder, neck),
             Curve(neck, Jitter(r, {0.38, 0.9}, 0.02), Jitter(r, {0.22, neckCf.y}, 0.02), neckCf),
             Line(neckCf, hemCf)};
  s.notches = {1.5, 2.0, 2.55, 4.0, 5.0};
  s.drills = {{0.38, 0.7}, {0.62, 0.7}};
  for (double v = 0.08; v < neckCf.y - 0.1; v += 0.12) s.marks.push_back({{{0.02, v}, {0.1, v}}});
  return s;
}

Shape BackShape(Random& r) {
  const double neckDepth = r.Uniform(0.95, 0.97);
  const Vec hemL{0, 0.03}, hemR{1, 0.03}, underR{0.96, 0.62}, shoulderR{0.9, 0.97}, neckR{0.62, 1},
      neckL{0.38, 1}, shoulderL{0.1, 0.97}, underL{0.04, 0.62};
  Shape s;
  s.edges = {Curve(hemL, {0.33, 0}, {0.66, 0}, hemR),
             Curve(hemR, Jitter(r, {0.99, 0.25}, 0.01), Jitter(r, {0.97, 0.45}, 0.01), underR),
             Curve(underR, Jitter(r, {0.88, 0.66}, 0.02), Jitter(r, {0.87, 0.84}, 0.02), shoulderR),
             Line(shoulderR, neckR),
             Curve(neckR, {0.58, neckDepth}, {0.42, neckDepth}, neckL),
             Line(neckL, shoulderL),
             Curve(shoulderL, Jitter(r, {0.13, 0.84}, 0.02), Jitter(r, {0.12, 0.66}, 0.02), underL),
             Curve(underL, Jitter(r, {0.03, 0.45}, 0.01), Jitter(r, {0.01, 0.25}, 0.01), hemL)};
  s.notches = {0.5, 1.5, 2.0, 2.5, 4.5, 6.5, 7.0, 7.5};
  return s;
}

Shape SleeveShape(Random& r) {
  const double capStart = r.Uniform(0.66, 0.74);
  const Vec cuffL{0.15, 0}, cuffR{0.85, 0}, underR{1, capStart}, top{0.5, 1}, underL{0, capStart};
  Shape s;
  s.edges = {Line(cuffL, cuffR),
             Curve(cuffR, Jitter(r, {0.9, 0.25}, 0.02), Jitter(r, {0.95, 0.5}, 0.02), underR),
             Curve(underR, Jitter(r, {0.86, 0.76}, 0.03), Jitter(r, {0.72, 1}, 0.03), top),
             Curve(top, Jitter(r, {0.28, 1}, 0.03), Jitter(r, {0.14, 0.76}, 0.03), underL),
             Curve(underL, Jitter(r, {0.05, 0.5}, 0.02), Jitter(r, {0.1, 0.25}, 0.02), cuffL)};
  s.notches = {0.3, 2.45, 3.0, 3.5, 3.56};
  s.drills = {{0.3, 0.12}};
  return s;
}

Shape CollarShape(Random& r) {
  const double rise = r.Uniform(0.1, 0.2);
  const Vec neckL{0, rise}, neckR{1, rise}, tipR{0.96, 0.95}, tipL{0.04, 0.95};
  Shape s;
  s.edges = {Curve(neckL, {0.3, 0}, {0.7, 0}, neckR), Line(neckR, tipR),
             Curve(tipR, Jitter(r, {0.65, 1}, 0.02), Jitter(r, {0.35, 1}, 0.02), tipL),
             Line(tipL, neckL)};
  s.notches = {0.2, 0.5, 0.8};
  return s;
}

Shape CuffShape(Random& r) {
  const double corner = r.Uniform(0.6, 0.75);
  Shape s;
  s.edges = {Line({0, 0}, {1, 0}),
             Line({1, 0}, {1, corner}),
             Curve({1, corner}, {1, 0.9}, {0.97, 1}, {0.9, 1}),
             Line({0.9, 1}, {0.1, 1}),
             Curve({0.1, 1}, {0.03, 1}, {0, 0.9}, {0, corner}),
             Line({0, corner}, {0, 0})};
  s.notches = {0.5, 3.5};
  s.drills = {{0.9, 0.5}};
  s.marks = {{{{0.04, 0.5}, {0.16, 0.5}}}};
  return s;
}

Shape PocketShape(Random& r) {
  const double point = r.Uniform(0.15, 0.25);
  Shape s;
  s.edges = {Line({0, 1}, {0, point}), Curve({0, point}, {0, 0.08}, {0.2, 0}, {0.5, 0}),
             Curve({0.5, 0}, {0.8, 0}, {1, 0.08}, {1, point}), Line({1, point}, {1, 1}),
             Line({1, 1}, {0, 1})};
  s.notches = {0.12, 3.88};
  s.drills = {{0.1, 0.9}, {0.9, 0.9}};
  return s;
}

Shape YokeShape(Random& r) {
  const double neckDepth = r.Uniform(0.78, 0.84);
  const Vec hemL{0, 0}, hemR{1, 0}, armR{0.97, 0.55}, neckR{0.64, 1}, neckL{0.36, 1},
      armL{0.03, 0.55};
  Shape s;
  s.edges = {Curve(hemL, {0.33, 0.04}, {0.66, 0.04}, hemR),
             Curve(hemR, Jitter(r, {0.99, 0.2}, 0.01), Jitter(r, {0.97, 0.4}, 0.01), armR),
             Line(armR, neckR),
             Curve(neckR, {0.58, neckDepth}, {0.42, neckDepth}, neckL),
             Line(neckL, armL),
             Curve(armL, Jitter(r, {0.03, 0.4}, 0.01), Jitter(r, {0.01, 0.2}, 0.01), hemL)};
  s.notches = {0.5, 2.0, 3.5, 5.0};
  return s;
}

Shape CollarStandShape(Random& r) {
  const double rise = r.Uniform(0.25, 0.35);
  const Vec neckL{0, rise}, neckR{1, rise}, topR{0.93, 0.9}, topL{0.07, 0.9};
  Shape s;
  s.edges = {Curve(neckL, {0.3, 0}, {0.7, 0}, neckR), Curve(neckR, {1, 0.6}, {0.98, 0.9}, topR),
             Curve(topR, Jitter(r, {0.65, 1}, 0.02), Jitter(r, {0.35, 1}, 0.02), topL),
             Curve(topL, {0.02, 0.9}, {0, 0.6}, neckL)};
  s.notches = {0.2, 0.5, 0.8};
  s.marks = {{{{0.03, 0.55}, {0.11, 0.55}}}};
  return s;
}

Shape MakeShape(PieceKind kind, Random& random) {
  switch (kind) {
    case kFront:
      return FrontShape(random);
    case kBack:
      return BackShape(random);
    case kSleeve:
      return SleeveShape(random);
    case kYoke:
      return YokeShape(random);
    case kCollar:
      return CollarShape(random);
    case kCollarStand:
      return CollarStandShape(random);
    case kCuff:
      return CuffShape(random);
    default:
      return PocketShape(random);
  }
}

// The style being cut: one shape and one size-M box per piece kind.
struct Style {
  std::array<Shape, kPieceKindCount> shapes;  // outlines in the unit box
  std::array<Vec, kPieceKindCount> sizeM;     // size M width and height, plot units
  int number = 0;                             // style number printed on every piece
};

Style MakeStyle(Random& random) {
  Style style;
  for (int k = 0; k < kPieceKindCount; ++k) {
    const PieceKindInfo& info = kPieceKinds[k];
    style.shapes[k] = MakeShape(static_cast<PieceKind>(k), random);
    style.sizeM[k] = {random.Uniform(info.minWidth, info.maxWidth) * kUnitsPerCm,
                      random.Uniform(info.minHeight, info.maxHeight) * kUnitsPerCm};
  }
  style.number = 1000 + static_cast<int>(random.Below(9000));
  return style;
}

// Where a piece lies: the box the unit box maps to, and how it is turned.
struct Placement {
  Vec origin;  // corner at u = 0, v = 0 before flipping, plot units
  Vec size;    // width and height, plot units
  bool flipU;  // mirrored across
  bool flipV;  // mirrored along (with flipU: turned half way round)

  Vec Map(Vec p) const {
    return {origin.x + (flipU ? 1 - p.x : p.x) * size.x,
            origin.y + (flipV ? 1 - p.y : p.y) * size.y};
  }
  Vec MapDirection(Vec d) const {
    return {(flipU ? -d.x : d.x) * size.x, (flipV ? -d.y : d.y) * size.y};
  }
  // The same turn on a box shrunk by `inset` on every side.
  Placement Inset(double inset) const {
    return {{origin.x + inset, origin.y + inset},
            {size.x - 2 * inset, size.y - 2 * inset},
            flipU,
            flipV};
  }
};

// Bottom-left nesting on a skyline of narrow columns: each piece goes where the
// columns under it are lowest, leftmost first.
class Skyline {
 public:
  Skyline(double left, double right, double bottom, double top)
      : left_(left),
        top_(top),
        heights_(static_cast<size_t>((right - left) / kSkylineCell), bottom) {}

  // Finds room for a box of `size`; returns false when none is left.
  bool Place(Vec size, Vec& origin) {
    const size_t span = static_cast<size_t>(std::ceil((size.x + kPieceGap) / kSkylineCell));
    if (span > heights_.size()) return false;
    size_t best = 0;
    double bestY = 0;
    for (size_t start = 0; start + span <= heights_.size(); ++start) {
      const double y = *std::max_element(heights_.begin() + start, heights_.begin() + start + span);
      if (start == 0 || y < bestY) {
        best = start;
        bestY = y;
      }
    }
    if (bestY + size.y > top_) return false;
    std::fill(heights_.begin() + best, heights_.begin() + best + span, bestY + size.y + kPieceGap);
    origin = {left_ + static_cast<double>(best) * kSkylineCell, bestY};
    return true;
  }

 private:
  double left_;                  // X of the first column, plot units
  double top_;                   // highest Y a piece may reach, plot units
  std::vector<double> heights_;  // lowest free Y of each column, plot units
};

// Writes HP-GL instructions, one coordinate pair per PU or PD. The marker is laid out
// with X across the roll and Y along it; plot files carry the length along their X axis
// (the driver turns every drawing a quarter to print it), so each point (x, y) is
// written as (y, rollWidth - x): the same quarter turn, undone.
class PlotText {
 public:
  PlotText(std::string& out, double rollWidth) : out_(out), rollWidth_(rollWidth) {}

  void Raw(std::string_view text) { out_ += text; }
  void MoveTo(Vec p) { Pair("PU", p); }
  void DrawTo(Vec p) { Pair("PD", p); }
  void Stroke(Vec from, Vec to) {
    MoveTo(from);
    DrawTo(to);
  }
  // Text along (run, rise), with character size in cm, starting at `at`.
  void Label(Vec at, int run, int rise, std::string_view size, std::string_view text) {
    out_ += "SI";
    out_ += size;
    out_ += ";DI";
    Int(rise);
    out_ += ',';
    Int(-run);
    out_ += ';';
    MoveTo(at);
    out_ += "LB";
    out_ += text;
    out_ += kEtx;
  }
  void EndLine() { out_ += '\n'; }

 private:
  void Pair(std::string_view mnemonic, Vec p) {
    out_ += mnemonic;
    Int(std::lround(p.y));
    out_ += ',';
    Int(std::lround(rollWidth_ - p.x));
    out_ += ';';
  }
  void Int(long value) {
    std::array<char, 24> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    out_.append(digits.data(), static_cast<size_t>(end - digits.data()));
  }

  std::string& out_;  // the plot file being written
  double rollWidth_;  // width of the roll, plot units
};

// Flattens the outline to plot-unit points, from the start of the first edge to the
// end of the last; curves in steps of at most kCurveStep.
std::vector<Vec> Flatten(const Shape& shape, const Placement& at) {
  std::vector<Vec> points{at.Map(shape.edges.front().p0)};
  for (const Edge& unit : shape.edges) {
    const Edge e{at.Map(unit.p0), at.Map(unit.c1), at.Map(unit.c2), at.Map(unit.p3), unit.straight};
    if (e.straight) {
      points.push_back(e.p3);
      continue;
    }
    // The control polygon is never shorter than the curve, so no step exceeds kCurveStep.
    const double bound = Distance(e.p0, e.c1) + Distance(e.c1, e.c2) + Distance(e.c2, e.p3);
    const int steps = std::max(2, static_cast<int>(std::ceil(bound / kCurveStep)));
    for (int i = 1; i <= steps; ++i) points.push_back(PointAt(e, static_cast<double>(i) / steps));
  }
  return points;
}

void DrawPolyline(PlotText& plot, const std::vector<Vec>& points) {
  plot.MoveTo(points.front());
  for (size_t i = 1; i < points.size(); ++i) plot.DrawTo(points[i]);
  plot.EndLine();
}

// Twice the signed area; its sign tells on which side of the travel the inside lies.
double SignedArea(const std::vector<Vec>& points) {
  double sum = 0;
  for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
    sum += points[j].x * points[i].y - points[i].x * points[j].y;
  }
  return sum;
}

void DrawNotches(PlotText& plot, const Shape& shape, const Placement& at, bool counterClockwise) {
  for (double place : shape.notches) {
    const size_t index = static_cast<size_t>(place);
    const Edge& e = shape.edges[index % shape.edges.size()];
    const double t = place - static_cast<double>(index);
    const Vec edgePoint = at.Map(PointAt(e, t));
    const Vec tangent = at.MapDirection(TangentAt(e, t));
    const double length = std::sqrt(tangent.x * tangent.x + tangent.y * tangent.y);
    if (length <= 0) continue;
    const double side = counterClockwise ? 1 : -1;
    const Vec inward{-tangent.y / length * side, tangent.x / length * side};
    plot.Stroke(edgePoint,
                {edgePoint.x + inward.x * kNotchDepth, edgePoint.y + inward.y * kNotchDepth});
  }
  plot.EndLine();
}

void DrawGrainline(PlotText& plot, const Placement& inner) {
  const Vec low = inner.Map({0.5, 0.2}), high = inner.Map({0.5, 0.8});
  const double top = std::max(low.y, high.y), bottom = std::min(low.y, high.y), x = low.x;
  plot.Stroke({x, bottom}, {x, top});
  plot.MoveTo({x - kArrowSpread, top - kArrowLength});
  plot.DrawTo({x, top});
  plot.DrawTo({x + kArrowSpread, top - kArrowLength});
  plot.MoveTo({x - kArrowSpread, bottom + kArrowLength});
  plot.DrawTo({x, bottom});
  plot.DrawTo({x + kArrowSpread, bottom + kArrowLength});
  plot.EndLine();
}

// Drill holes as small crosses, and buttonholes.
void DrawMarks(PlotText& plot, const Shape& shape, const Placement& inner) {
  for (Vec unit : shape.drills) {
    const Vec c = inner.Map(unit);
    plot.Stroke({c.x - kDrillArm, c.y}, {c.x + kDrillArm, c.y});
    plot.Stroke({c.x, c.y - kDrillArm}, {c.x, c.y + kDrillArm});
  }
  for (const auto& [from, to] : shape.marks) plot.Stroke(inner.Map(from), inner.Map(to));
  plot.EndLine();
}

// What the labels of one piece say.
struct PieceText {
  std::string_view name;  // piece name, GB18030
  std::string_view size;  // size name
  int style;              // style number
  int bundle;             // garment number within the marker
  int copy;               // 1 or 2 within a pair
  int copies;             // pieces of this kind per garment
};

// Three lines: the name and size large, the style and bundle smaller. Pieces turned
// half way round get their labels turned with them.
void DrawLabels(PlotText& plot, const PieceText& text, const Placement& inner, bool across) {
  const bool turned = inner.flipV;
  std::string lines[3];
  lines[0].append(text.name).append(" ").append(text.size);
  lines[1].append("ST-").append(std::to_string(text.style));
  lines[2].append("#").append(std::to_string(text.bundle)).append(" ");
  lines[2].append(std::to_string(text.copy)).append("/").append(std::to_string(text.copies));
  const std::string_view sizes[3] = {"0.5,0.7", "0.3,0.4", "0.3,0.4"};
  for (int i = 0; i < 3; ++i) {
    const double offset = kLabelLineSpacing * i;
    Vec at;
    int run = 0, rise = 0;
    // Each next line lies below the last one as the text reads.
    const Vec& low = inner.origin;
    const Vec& size = inner.size;
    if (across) {
      // Text along X from a third of the way in, lines stacked along Y.
      run = turned ? -1 : 1;
      at = {low.x + size.x * (turned ? 0.7 : 0.3),
            low.y + size.y * 0.6 + (turned ? offset : -offset)};
    } else {
      // Text along the grain from a third of the way in, lines stacked beside the grainline.
      rise = turned ? -1 : 1;
      const double beside = kLabelLineSpacing * 1.5 + offset;
      at = {low.x + size.x * 0.5 + (turned ? -beside : beside),
            low.y + size.y * (turned ? 0.7 : 0.3)};
    }
    plot.Label(at, run, rise, sizes[i], lines[i]);
  }
  plot.EndLine();
}

void DrawPiece(PlotText& plot, const Shape& shape, const Placement& at, const PieceText& text,
               bool across, Random& random) {
  const std::vector<Vec> cut = Flatten(shape, at);
  DrawPolyline(plot, cut);
  DrawNotches(plot, shape, at, SignedArea(cut) > 0);

  const Placement inner = at.Inset(kSeamAllowance);
  // Dashed sew line: a dash type from 2 to 7 and a period of 1.6 to 3.2 mm.
  const int dashType = 2 + static_cast<int>(random.Below(6));
  const int dashLength = 8 + static_cast<int>(random.Below(9));
  plot.Raw("LT" + std::to_string(dashType) + "," + std::to_string(dashLength) + ";");
  DrawPolyline(plot, Flatten(shape, inner));
  plot.Raw("LT;");

  DrawGrainline(plot, inner);
  if (!shape.drills.empty() || !shape.marks.empty()) DrawMarks(plot, shape, inner);
  DrawLabels(plot, text, inner, across);
}

// Frame around the roll with a tick every metre along the left edge, and the title.
void DrawFrame(PlotText& plot, const MarkerOptions& options, Vec roll, int styleNumber) {
  plot.MoveTo({0, 0});
  plot.DrawTo({roll.x, 0});
  plot.DrawTo({roll.x, roll.y});
  plot.DrawTo({0, roll.y});
  plot.DrawTo({0, 0});
  plot.EndLine();
  for (double y = kUnitsPerM; y < roll.y; y += kUnitsPerM) plot.Stroke({0, y}, {kTickLength, y});
  plot.EndLine();
  // 排料图 款号 ... 幅宽 ...mm 长 ...mm
  const std::string title = std::string("\xC5\xC5\xC1\xCF\xCD\xBC \xBF\xEE\xBA\xC5 ST-") +
                            std::to_string(styleNumber) + " S:1 M:2 L:2 XL:1 \xB7\xF9\xBF\xED " +
                            std::to_string(std::lround(options.widthM * 1000)) + "mm \xB3\xA4 " +
                            std::to_string(std::lround(options.lengthM * 1000)) + "mm";
  plot.Label({kMargin, kMargin}, 1, 0, "0.4,0.5", title);
  plot.EndLine();
}

using ChunkSink = std::function<bool(std::string_view)>;

bool SidesAccepted(const MarkerOptions& options) {
  return options.widthM >= kMarkerMinSideM && options.widthM <= kMarkerMaxWidthM &&
         options.lengthM >= kMarkerMinSideM && options.lengthM <= kMarkerMaxLengthM;
}

// Writes the marker into `buffer`; when `sink` is given, hands the text over whenever
// the buffer has grown past kChunkBytes and at the end, leaving the buffer empty.
bool Generate(const MarkerOptions& options, std::string& buffer, const ChunkSink* sink) {
  const auto flush = [&](bool last) {
    if (sink == nullptr || (!last && buffer.size() < kChunkBytes)) return true;
    const bool ok = (*sink)(buffer);
    buffer.clear();
    return ok;
  };
  Random random(options.seed);
  const Style style = MakeStyle(random);
  const Vec roll{std::floor(options.widthM * kUnitsPerM), std::floor(options.lengthM * kUnitsPerM)};
  PlotText plot(buffer, roll.x);
  plot.Raw("IN;SP1;\n");
  DrawFrame(plot, options, roll, style.number);

  Skyline skyline(kMargin, roll.x - kMargin, kTitleStrip, roll.y - kMargin);
  for (int bundle = 1;; ++bundle) {
    const GarmentSize& size = kSizes[kSizeRatio[(bundle - 1) % kSizeRatio.size()]];
    // Large pieces first, so the small ones fill what is left beside them.
    std::array<int, kPieceKindCount> order;
    for (int k = 0; k < kPieceKindCount; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return style.sizeM[a].x * style.sizeM[a].y > style.sizeM[b].x * style.sizeM[b].y;
    });
    int placed = 0;
    for (int k : order) {
      const PieceKindInfo& info = kPieceKinds[k];
      const Vec box{style.sizeM[k].x * size.grade, style.sizeM[k].y * size.grade};
      for (int copy = 1; copy <= info.copies; ++copy) {
        Vec origin;
        if (!skyline.Place(box, origin)) continue;
        ++placed;
        const bool turned = random.Chance(0.5);
        const Placement at{origin, box, (copy % 2 == 0) != turned, turned};
        const PieceText text{info.name, size.name, style.number, bundle, copy, info.copies};
        DrawPiece(plot, style.shapes[k], at, text, info.across, random);
        if (!flush(false)) return false;
      }
    }
    if (placed == 0) break;
  }
  plot.Raw("PU0,0;SP0;\n");
  return flush(true);
}

}  // namespace

bool WriteMarker(const MarkerOptions& options, std::string& out) {
  out.clear();
  if (!SidesAccepted(options)) return false;
  // About 1.4 MB per square metre; reserving avoids copying a large buffer while it grows.
  out.reserve(static_cast<size_t>(options.widthM * options.lengthM * 1.5e6));
  return Generate(options, out, nullptr);
}

bool WriteMarker(const MarkerOptions& options, std::ostream& out) {
  if (!SidesAccepted(options)) return false;
  std::string buffer;
  buffer.reserve(kChunkBytes * 2);
  const ChunkSink sink = [&out](std::string_view chunk) {
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    return static_cast<bool>(out);
  };
  return Generate(options, buffer, &sink);
}

}  // namespace jetdesk
