#include "plotfile/DxfStrokes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "plotfile/ArcChords.h"
#include "plotfile/HpglLexer.h"
#include "plotfile/TextStrokes.h"

namespace jetdesk {
namespace {

constexpr double kDegreesPerTurn = 360.0;
constexpr double kRadiansPerTurn = 2.0 * std::numbers::pi;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Texts are drawn in the label font at this cell height and then scaled, plot units: the
// outline points are whole plot units, so a large cell keeps small texts smooth.
constexpr int32_t kTextCellHeight = 1000;
// A spline span is first cut into this many pieces, each then halved while its middle
// lies further from its chord than the tolerance, at most this many times.
constexpr int kSplineStartPieces = 4;
constexpr int kMaxSplineHalvings = 10;
// Highest spline degree drawn as a curve; beyond it the control polygon is drawn.
constexpr int kMaxSplineDegree = 10;

// Where the glyphs of kTextCellHeight sit: what a DXF text height measures (a capital)
// and where the baseline is above the cell's bottom.
struct TextMetrics {
  double capHeight = 0.7 * kTextCellHeight;  // plot units
  double baseline = 0.2 * kTextCellHeight;   // above the cell's bottom, plot units
};

// The sweep of an arc from `start` to `end` counter-clockwise, in (0, full turn]; equal
// ends make a full turn.
double SweepOf(double start, double end, double fullTurn) {
  double sweep = std::fmod(end - start, fullTurn);
  if (sweep <= 0) sweep += fullTurn;
  return sweep;
}

// Appends the chord ends of an arc after its start point.
void AppendArc(std::vector<DxfPoint>& points, DxfPoint centre, double radius, double startDeg,
               double sweepDeg) {
  const int chords = ChordCount(sweepDeg, kDefaultChordDegrees);
  for (int i = 1; i <= chords; ++i) {
    const Rotation r = RotationOf(startDeg + sweepDeg * i / chords);
    points.push_back({centre.x + radius * r.cos, centre.y + radius * r.sin});
  }
}

// Appends the way from `from` to `to` bent by `bulge`, without `from`.
void AppendBulge(std::vector<DxfPoint>& points, DxfPoint from, DxfPoint to, double bulge) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double chord = std::hypot(dx, dy);
  if (bulge == 0 || chord == 0) {
    points.push_back(to);
    return;
  }
  // The centre lies on the chord's perpendicular bisector, left of it for a positive bulge.
  const double sweepRad = 4.0 * std::atan(bulge);
  const double offset = chord * (1.0 - bulge * bulge) / (4.0 * bulge);
  const DxfPoint centre{(from.x + to.x) / 2 - dy / chord * offset,
                        (from.y + to.y) / 2 + dx / chord * offset};
  const double radius = std::hypot(from.x - centre.x, from.y - centre.y);
  const double startDeg = std::atan2(from.y - centre.y, from.x - centre.x) * kDegreesPerRadian;
  AppendArc(points, centre, radius, startDeg, sweepRad * kDegreesPerRadian);
  points.back() = to;
}

// A NURBS curve ready to be evaluated.
class NurbsCurve {
 public:
  // False when the spline cannot be a curve (too few control points, a bad degree).
  bool Set(const DxfSpline& spline) {
    degree_ = spline.degree;
    controls_ = spline.controls;
    const size_t n = controls_.size();
    if (degree_ < 1 || degree_ > kMaxSplineDegree || n <= static_cast<size_t>(degree_)) {
      return false;
    }
    const size_t p = static_cast<size_t>(degree_);
    knots_ = spline.knots;
    const bool knotsFit =
        knots_.size() == n + p + 1 && std::is_sorted(knots_.begin(), knots_.end()) &&
        std::all_of(knots_.begin(), knots_.end(), [](double k) { return std::isfinite(k); }) &&
        knots_[p] < knots_[n];
    if (!knotsFit) {
      // Clamped and uniform, as the file did not give a usable vector.
      knots_.assign(n + p + 1, 0.0);
      for (size_t i = p + 1; i < n + p + 1; ++i) {
        knots_[i] = static_cast<double>(std::min(i - p, n - p));
      }
    }
    weights_ = spline.weights;
    if (weights_.size() != n || std::any_of(weights_.begin(), weights_.end(), [](double w) {
          return !(w > 0) || !std::isfinite(w);
        })) {
      weights_.assign(n, 1.0);
    }
    return true;
  }

  // The parameter ranges of the spans with length, in order.
  std::vector<std::pair<double, double>> Spans() const {
    std::vector<std::pair<double, double>> spans;
    const size_t p = static_cast<size_t>(degree_);
    for (size_t k = p; k < controls_.size(); ++k) {
      if (knots_[k] < knots_[k + 1]) spans.emplace_back(knots_[k], knots_[k + 1]);
    }
    return spans;
  }

  // The point at parameter `t` (de Boor's algorithm on weighted points).
  DxfPoint At(double t) const {
    const size_t p = static_cast<size_t>(degree_);
    size_t k = p;
    while (k + 1 < controls_.size() && t >= knots_[k + 1]) ++k;
    struct Weighted {
      double x, y, w;
    };
    std::vector<Weighted> d(p + 1);
    for (size_t j = 0; j <= p; ++j) {
      const size_t i = j + k - p;
      d[j] = {controls_[i].x * weights_[i], controls_[i].y * weights_[i], weights_[i]};
    }
    for (size_t r = 1; r <= p; ++r) {
      for (size_t j = p; j >= r; --j) {
        const size_t i = j + k - p;
        const double span = knots_[i + p + 1 - r] - knots_[i];
        const double a = span > 0 ? (t - knots_[i]) / span : 0;
        d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                (1 - a) * d[j - 1].w + a * d[j].w};
      }
    }
    return {d[p].x / d[p].w, d[p].y / d[p].w};
  }

 private:
  int degree_ = 0;                  // polynomial degree
  std::vector<DxfPoint> controls_;  // control points, file units
  std::vector<double> knots_;       // knot vector, n + degree + 1 values
  std::vector<double> weights_;     // one per control point
};

double DistanceToLine(PlanePoint p, PlanePoint a, PlanePoint b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

class DxfPainter {
 public:
  DxfPainter(DxfDrawing& drawing, const DxfStrokeSettings& settings, SegmentList& segments)
      : drawing_(drawing), settings_(settings), segments_(segments) {
    const DxfSummary& summary = drawing.summary;
    convention_ = summary.convention;
    const double unit = summary.mmPerUnit * kPlotUnitsPerMm;
    root_ = Scaling(unit * static_cast<double>(settings.scaleX),
                    unit * static_cast<double>(settings.scaleY));
    splineTolerance_ = kSplineToleranceMm * kPlotUnitsPerMm;
  }

  bool Paint(std::string& error) {
    Draw(drawing_.entities, root_, "", 0);
    error = error_;
    return error_.empty();
  }

 private:
  void Draw(const std::vector<DxfEntity>& entities, const PlaneTransform& t,
            std::string_view inheritedLayer, int depth) {
    for (const DxfEntity& entity : entities) {
      if (!error_.empty()) return;
      std::string_view layer = drawing_.layers[entity.layer];
      if (layer == kByBlockLayer && !inheritedLayer.empty()) layer = inheritedLayer;
      const DxfShape& shape = entity.shape;
      // A block's entities print by their own layers; the INSERT's passes to those on "0".
      if (const auto* insert = std::get_if<DxfInsert>(&shape)) {
        DrawInsert(*insert, t, layer, depth);
        continue;
      }
      const LayerStyle style = StyleOfLayer(layer, convention_, settings_.options);
      if (!style.drawn) continue;
      if (const auto* path = std::get_if<DxfPath>(&shape)) DrawPath(*path, t, style);
      if (const auto* arc = std::get_if<DxfArc>(&shape)) DrawArc(*arc, t, style);
      if (const auto* ellipse = std::get_if<DxfEllipse>(&shape)) DrawEllipse(*ellipse, t, style);
      if (const auto* spline = std::get_if<DxfSpline>(&shape)) DrawSpline(*spline, t, style);
      if (const auto* mark = std::get_if<DxfMark>(&shape)) DrawMark(*mark, t, style);
      if (const auto* text = std::get_if<DxfText>(&shape)) DrawText(*text, t);
    }
  }

  void DrawPath(const DxfPath& path, const PlaneTransform& t, LayerStyle style) {
    const std::vector<DxfVertex>& v = path.vertices;
    if (v.empty()) return;
    std::vector<DxfPoint> points{{v[0].x, v[0].y}};
    const size_t ways = path.closed ? v.size() : v.size() - 1;
    for (size_t i = 0; i < ways; ++i) {
      const DxfVertex& next = v[(i + 1) % v.size()];
      AppendBulge(points, {v[i].x, v[i].y}, {next.x, next.y}, v[i].bulge);
    }
    Emit(points, t, style.dashed);
  }

  void DrawArc(const DxfArc& arc, const PlaneTransform& t, LayerStyle style) {
    if (!(arc.radius > 0)) return;
    const double sweep = SweepOf(arc.startDeg, arc.endDeg, kDegreesPerTurn);
    const Rotation r = RotationOf(arc.startDeg);
    std::vector<DxfPoint> points{
        {arc.centre.x + arc.radius * r.cos, arc.centre.y + arc.radius * r.sin}};
    AppendArc(points, arc.centre, arc.radius, arc.startDeg, sweep);
    Emit(points, t, style.dashed);
  }

  void DrawEllipse(const DxfEllipse& e, const PlaneTransform& t, LayerStyle style) {
    // The ellipse is the unit circle mapped by its axes; chords follow the parameter.
    const PlaneTransform axes{e.majorAxis.x, -e.majorAxis.y * e.ratio,
                              e.majorAxis.y, e.majorAxis.x * e.ratio,
                              e.centre.x,    e.centre.y};
    const double sweepDeg = SweepOf(e.startParam, e.endParam, kRadiansPerTurn) * kDegreesPerRadian;
    const double startDeg = e.startParam * kDegreesPerRadian;
    const Rotation r = RotationOf(startDeg);
    std::vector<DxfPoint> points{{r.cos, r.sin}};
    AppendArc(points, {0, 0}, 1.0, startDeg, sweepDeg);
    Emit(points, Compose(t, axes), style.dashed);
  }

  void DrawSpline(const DxfSpline& spline, const PlaneTransform& t, LayerStyle style) {
    NurbsCurve curve;
    if (!curve.Set(spline)) {
      Emit(spline.controls.size() >= 2 ? spline.controls : spline.fitPoints, t, style.dashed);
      return;
    }
    // Chords are judged on paper, where the tolerance is.
    std::vector<DxfPoint> points;
    for (const auto& [from, to] : curve.Spans()) {
      // Beyond the stroke limit the spline cannot be drawn anyway; the emit says so.
      if (points.size() > settings_.maxSegments) break;
      if (points.empty()) points.push_back(Apply(t, curve.At(from)));
      const double step = (to - from) / kSplineStartPieces;
      for (int i = 1; i <= kSplineStartPieces; ++i) {
        const double a = from + step * (i - 1);
        const double b = i == kSplineStartPieces ? to : from + step * i;
        Refine(curve, t, a, b, points.back(), Apply(t, curve.At(b)), 0, points);
      }
    }
    EmitOnPaper(points, style.dashed);
  }

  // Appends the chord ends from the point at `a` (already there) to the point at `b`.
  void Refine(const NurbsCurve& curve, const PlaneTransform& t, double a, double b, PlanePoint pa,
              PlanePoint pb, int depth, std::vector<PlanePoint>& points) {
    const double middle = (a + b) / 2;
    const PlanePoint pm = Apply(t, curve.At(middle));
    if (depth < kMaxSplineHalvings && DistanceToLine(pm, pa, pb) > splineTolerance_) {
      Refine(curve, t, a, middle, pa, pm, depth + 1, points);
      Refine(curve, t, middle, b, pm, pb, depth + 1, points);
      return;
    }
    points.push_back(pb);
  }

  // A drill hole: a circle of the set size with a cross through it, upright on paper.
  void DrawMark(const DxfMark& mark, const PlaneTransform& t, LayerStyle style) {
    if (!style.drillMarks) return;
    const double radius = static_cast<double>(settings_.options.drillMarkMm) * kPlotUnitsPerMm / 2;
    const PlaneTransform onPaper = Compose(Translation(Apply(t, mark.at).x, Apply(t, mark.at).y),
                                           Scaling(radius * static_cast<double>(settings_.scaleX),
                                                   radius * static_cast<double>(settings_.scaleY)));
    std::vector<PlanePoint> circle{{1, 0}};
    AppendArc(circle, {0, 0}, 1.0, 0, kDegreesPerTurn);
    Emit(circle, onPaper, false);
    Emit(std::vector<PlanePoint>{{-1, 0}, {1, 0}}, onPaper, false);
    Emit(std::vector<PlanePoint>{{0, -1}, {0, 1}}, onPaper, false);
  }

  void DrawText(const DxfText& text, const PlaneTransform& t) {
    if (!(text.height > 0) || !std::isfinite(text.height)) return;
    const TextMetrics& metrics = Metrics();
    const double scale = text.height / metrics.capHeight;  // file units per glyph unit
    const double lines = static_cast<double>(text.lines.size());
    double across = 0;  // baseline of the first line above the anchor, file units
    switch (text.across) {
      case TextAcrossAnchor::kBaseline:
        break;
      case TextAcrossAnchor::kBottom:
        across = (lines - 1) * text.lineSpacing + metrics.baseline * scale;
        break;
      case TextAcrossAnchor::kMiddle:
        across = ((lines - 1) * text.lineSpacing - text.height) / 2;
        break;
      case TextAcrossAnchor::kTop:
        across = -text.height;
        break;
    }
    const PlaneTransform placed =
        Compose(t, Compose(Translation(text.anchor.x, text.anchor.y), Turning(text.angleDeg)));
    for (size_t i = 0; i < text.lines.size(); ++i) {
      SegmentList glyphs;
      if (!RenderLine(text.lines[i], glyphs)) return;
      const double width =
          static_cast<double>(ComputeExtents(glyphs).maxX) * scale * text.widthFactor;
      double along = 0;
      if (text.along == TextAlongAnchor::kCentre) along = -width / 2;
      if (text.along == TextAlongAnchor::kRight) along = -width;
      const double baseline = across - static_cast<double>(i) * text.lineSpacing;
      const PlaneTransform line =
          Compose(placed, PlaneTransform{scale * text.widthFactor, 0, 0, scale, along,
                                         baseline - metrics.baseline * scale});
      for (const PlotSegment& s : glyphs) {
        Emit(std::vector<PlanePoint>{{static_cast<double>(s.x1), static_cast<double>(s.y1)},
                                     {static_cast<double>(s.x2), static_cast<double>(s.y2)}},
             line, false);
      }
    }
  }

  // The strokes of `line` in the label font, the cell's bottom left corner at (0, 0).
  bool RenderLine(const std::string& line, SegmentList& glyphs) {
    TextRequest request;
    request.height = kTextCellHeight;
    request.y = kTextCellHeight;
    request.text = line;
    Extents box;
    return RenderTextStrokes(glyphs, box, request, TextBoxStart::kAtPen, settings_.glyphs,
                             settings_.prompt);
  }

  // Measured once on a capital H.
  const TextMetrics& Metrics() {
    if (!metrics_) {
      metrics_.emplace();
      SegmentList glyphs;
      if (RenderLine("H", glyphs) && !glyphs.empty()) {
        const Extents box = ComputeExtents(glyphs);
        if (box.maxY > box.minY)
          metrics_ =
              TextMetrics{static_cast<double>(box.maxY - box.minY), static_cast<double>(box.minY)};
      }
    }
    return *metrics_;
  }

  void DrawInsert(const DxfInsert& insert, const PlaneTransform& t, std::string_view layer,
                  int depth) {
    const auto found = drawing_.blocks.find(insert.block);
    if (found == drawing_.blocks.end()) {
      ++drawing_.summary.skipped["INSERT"];
      return;
    }
    if (std::find(open_.begin(), open_.end(), insert.block) != open_.end()) {
      error_ = "DXF 文件的图块循环插入自身（" + insert.block + "），无法打印！";
      return;
    }
    if (depth >= kMaxInsertDepth) {
      error_ = "DXF 文件的图块嵌套太深（超过 " + std::to_string(kMaxInsertDepth) + " 层）！";
      return;
    }
    const DxfBlock& block = found->second;
    const PlaneTransform placed =
        Compose(t, Compose(Translation(insert.at.x, insert.at.y), Turning(insert.angleDeg)));
    const PlaneTransform inBlock =
        Compose(Scaling(insert.scaleX, insert.scaleY), Translation(-block.base.x, -block.base.y));
    open_.push_back(insert.block);
    for (int row = 0; row < insert.rows && error_.empty(); ++row) {
      for (int column = 0; column < insert.columns && error_.empty(); ++column) {
        if (++blocksPlaced_ > kMaxBlocksPlaced) {
          error_ = "DXF 文件的图块插入太多，无法打印！";
          break;
        }
        const PlaneTransform cell = Compose(
            placed,
            Compose(Translation(column * insert.columnStep, row * insert.rowStep), inBlock));
        Draw(block.entities, cell, layer, depth + 1);
      }
    }
    open_.pop_back();
  }

  void Emit(std::span<const PlanePoint> points, const PlaneTransform& t, bool dashed) {
    std::vector<PlanePoint> onPaper(points.size());
    std::transform(points.begin(), points.end(), onPaper.begin(),
                   [&t](PlanePoint p) { return Apply(t, p); });
    EmitOnPaper(onPaper, dashed);
  }

  // Strokes along `points` (plot units), whole or as dashes.
  void EmitOnPaper(std::span<const PlanePoint> points, bool dashed) {
    for (const PlanePoint& p : points) {
      if (!(std::fabs(p.x) <= kMaxCoordinate && std::fabs(p.y) <= kMaxCoordinate)) {
        if (error_.empty()) error_ = "DXF 图形坐标超出范围，无法打印！";
        return;
      }
    }
    const double dash = kDashMm * kPlotUnitsPerMm;
    const double gap = kDashGapMm * kPlotUnitsPerMm;
    bool drawing = true;      // in a dash (not a gap)
    double remaining = dash;  // length left of the dash or gap, plot units
    for (size_t i = 1; i < points.size(); ++i) {
      const PlanePoint a = points[i - 1];
      const PlanePoint b = points[i];
      if (!dashed) {
        AddSegment(a, b);
        continue;
      }
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const auto at = [&](double d) {
        return PlanePoint{a.x + (b.x - a.x) * d / length, a.y + (b.y - a.y) * d / length};
      };
      double done = 0;
      while (length - done > remaining) {
        if (drawing) AddSegment(at(done), at(done + remaining));
        done += remaining;
        drawing = !drawing;
        remaining = drawing ? dash : gap;
      }
      if (drawing && length > done) AddSegment(at(done), b);
      remaining -= length - done;
    }
  }

  void AddSegment(PlanePoint a, PlanePoint b) {
    if (!error_.empty()) return;
    if (segments_.size() >= settings_.maxSegments) {
      error_ =
          "DXF 图形线段太多，无法打印！（最多 " + std::to_string(settings_.maxSegments) + " 条）";
      return;
    }
    segments_.push_back({static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                         static_cast<float>(b.y)});
  }

  DxfDrawing& drawing_;
  const DxfStrokeSettings& settings_;
  SegmentList& segments_;
  DxfConvention convention_ = DxfConvention::kPlain;  // how layers print
  PlaneTransform root_;                               // file units to plot units
  double splineTolerance_ = 0;                        // plot units
  std::optional<TextMetrics> metrics_;                // of the label font, once measured
  std::vector<std::string> open_;                     // blocks being drawn, outermost first
  size_t blocksPlaced_ = 0;                           // block copies drawn so far
  std::string error_;                                 // why drawing stopped
};

}  // namespace

bool DrawDxf(DxfDrawing& drawing, const DxfStrokeSettings& settings, SegmentList& segments,
             std::string& error) {
  return DxfPainter(drawing, settings, segments).Paint(error);
}

}  // namespace jetdesk
