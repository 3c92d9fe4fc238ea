/*
 * Checks the glyph source in two ways. ContourToPolygon gets hand-made TrueType-style contours of
 * on-curve, quadratic and cubic control points and must return a start point with line and spline
 * records. The system source is then run on installed fonts: SelectFont picks a face, height and
 * escapement, GetGlyphOutline fills a GlyphOutline with fixed-point polygons and the cell advance,
 * and LastError explains a failed selection. Fontconfig is queried directly to show that selecting
 * a face leaves the process-wide configuration as it was.
 */
#include "platform/GlyphSource.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace jetdesk {

// These equality operators and PrintTo let EXPECT_EQ compare outlines field by field and print the
// points that differ.
bool operator==(const FixedPoint& a, const FixedPoint& b) {
  return a.x == b.x && a.y == b.y;
}
bool operator==(const GlyphCurve& a, const GlyphCurve& b) {
  return a.type == b.type && a.points == b.points;
}
bool operator==(const GlyphPolygon& a, const GlyphPolygon& b) {
  return a.start == b.start && a.curves == b.curves;
}
void PrintTo(const FixedPoint& p, std::ostream* os) {
  *os << "(" << p.x << "," << p.y << ")";
}

namespace {

constexpr FixedPoint A{0, 0}, B{10, 0}, C{10, 10}, D{0, 10}, E{5, 20};

ContourPoint On(FixedPoint p) {
  return {p, PointKind::kOnCurve};
}
ContourPoint Off(FixedPoint p) {
  return {p, PointKind::kQuadraticControl};
}
ContourPoint Cubic(FixedPoint p) {
  return {p, PointKind::kCubicControl};
}

struct ContourCase {
  const char* name;
  std::vector<ContourPoint> contour;
  GlyphPolygon expected;
};

TEST(ContourToPolygon, FollowsNativeTrueTypeRecords) {
  // Worked cases: with Off(B), On(C), Off(D), Off(E) the polygon starts at C, the first on-curve
  // point, and one spline runs D, E, B and back to C, leaving the midpoints between neighbouring
  // controls implied; with only Off(B)=(10,0) and Off(D)=(0,10), the start is their midpoint
  // (5,5), which also closes the spline.
  const ContourCase cases[] = {
      {"only on-curve points: one line record", {On(A), On(B), On(C)}, {A, {{kCurveLine, {B, C}}}}},
      {"spline between lines",
       {On(A), Off(B), On(C), On(D)},
       {A, {{kCurveQuadraticSpline, {B, C}}, {kCurveLine, {D}}}}},
      {"trailing controls end at the start",
       {On(A), On(B), Off(C)},
       {A, {{kCurveLine, {B}}, {kCurveQuadraticSpline, {C, A}}}}},
      {"starts off-curve: begins at the first on-curve point, implied points not listed",
       {Off(B), On(C), Off(D), Off(E)},
       {C, {{kCurveQuadraticSpline, {D, E, B, C}}}}},
      {"only controls: starts halfway between last and first",
       {Off(B), Off(D)},
       {{5, 5}, {{kCurveQuadraticSpline, {B, D, {5, 5}}}}}},
      {"cubic controls", {On(A), Cubic(B), Cubic(C), On(D)}, {A, {{kCurveCubicSpline, {B, C, D}}}}},
  };
  for (const ContourCase& c : cases) {
    GlyphPolygon polygon;
    ASSERT_TRUE(ContourToPolygon(c.contour, polygon)) << c.name;
    EXPECT_EQ(polygon, c.expected) << c.name;
  }
}

TEST(ContourToPolygon, LonePointHoldsNoInk) {
  // The polygon starts out holding E, so the last check proves that a failed call leaves it
  // untouched.
  GlyphPolygon polygon{E, {}};
  const std::vector<ContourPoint> lone{On(A)};
  EXPECT_FALSE(ContourToPolygon(lone, polygon));
  EXPECT_FALSE(ContourToPolygon({}, polygon));
  EXPECT_EQ(polygon, (GlyphPolygon{E, {}}));
}

// Family that fontconfig's process-wide configuration picks for `family`.
std::string DefaultMatch(const char* family) {
  // Substitution with a null config uses the current process configuration; the matched pattern is
  // destroyed here, and a family that is not found gives an empty string.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcChar8* name = nullptr;
  std::string found;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
    found = reinterpret_cast<const char*>(name);
  }
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

constexpr int32_t kHeight = 288;

// Real fonts: these need fonts-arphic-uming installed.
class SystemGlyphSourceTest : public ::testing::Test {
 protected:
  // EXPECT rather than ASSERT, so a failed selection or lookup is reported and the possibly empty
  // outline still reaches the caller's checks.
  GlyphOutline Outline(char32_t character, std::string_view face = "宋体", int32_t height = kHeight,
                       int32_t escapement = 0) {
    EXPECT_TRUE(glyphs->SelectFont(face, height, escapement)) << glyphs->LastError();
    GlyphOutline outline;
    EXPECT_TRUE(glyphs->GetGlyphOutline(character, outline));
    return outline;
  }
  std::unique_ptr<GlyphSource> glyphs = CreateSystemGlyphSource();
};

TEST_F(SystemGlyphSourceTest, SongFaceNamesResolveToUming) {
  // Each listed face name must give the same polygons and advance as the named font itself.
  const GlyphOutline uming = Outline(U'中', "AR PL UMing CN");
  for (const char* face : {"宋体", "SimSun", "simsun"}) {
    const GlyphOutline outline = Outline(U'中', face);
    EXPECT_EQ(outline.polygons, uming.polygons) << face;
    EXPECT_EQ(outline.cellIncX, uming.cellIncX) << face;
  }
}

TEST_F(SystemGlyphSourceTest, LeavesTheProcessConfigurationAlone) {
  // The current configuration pointer and the default matches are taken before any SelectFont, so
  // any change the source made to the process-wide configuration would show afterwards.
  FcConfig* before = FcConfigGetCurrent();
  const std::string serif = DefaultMatch("serif");
  const std::string song = DefaultMatch("宋体");
  EXPECT_TRUE(glyphs->SelectFont("宋体", kHeight, 0));
  EXPECT_TRUE(glyphs->SelectFont("serif", kHeight, 0)) << glyphs->LastError();
  EXPECT_EQ(FcConfigGetCurrent(), before);
  EXPECT_EQ(DefaultMatch("serif"), serif);
  EXPECT_EQ(DefaultMatch("宋体"), song);
}

TEST_F(SystemGlyphSourceTest, MissingFaceFailsWithItsName) {
  const std::string face = "Jetdesk No Such Face";
  // The face is tried twice, so the second failure must also name the face.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(glyphs->SelectFont(face, kHeight, 0));
    EXPECT_NE(glyphs->LastError().find(face), std::string::npos) << glyphs->LastError();
  }
  GlyphOutline outline;
  // With no face selected, the outline request fails and leaves the output empty.
  EXPECT_FALSE(glyphs->GetGlyphOutline(U'A', outline));
  EXPECT_TRUE(outline.polygons.empty());
  // A face that exists still works afterwards.
  EXPECT_TRUE(glyphs->SelectFont("宋体", kHeight, 0)) << glyphs->LastError();
}

TEST_F(SystemGlyphSourceTest, OutlinesFitTheCell) {
  for (char32_t character : {U'A', U'中'}) {
    const GlyphOutline outline = Outline(character);
    ASSERT_FALSE(outline.polygons.empty());
    int32_t minY = INT32_MAX, maxY = INT32_MIN, minX = INT32_MAX, maxX = INT32_MIN;
    auto take = [&](FixedPoint p) {
      // Points are in fixed point; dividing by kFixedOne gives whole units to compare with kHeight
      // and cellIncX.
      minX = std::min(minX, p.x / kFixedOne), maxX = std::max(maxX, p.x / kFixedOne);
      minY = std::min(minY, p.y / kFixedOne), maxY = std::max(maxY, p.y / kFixedOne);
    };
    for (const GlyphPolygon& polygon : outline.polygons) {
      take(polygon.start);
      for (const GlyphCurve& curve : polygon.curves) {
        EXPECT_TRUE(curve.type == kCurveLine || curve.type == kCurveQuadraticSpline);
        EXPECT_FALSE(curve.points.empty());
        std::for_each(curve.points.begin(), curve.points.end(), take);
      }
    }
    // With y pointing up, the ink must start at or right of zero, end by the advance, rise past
    // half the height, stay below the full height and stay above minus half of it.
    EXPECT_GE(minX, 0);
    EXPECT_LE(maxX, outline.cellIncX);
    EXPECT_GT(maxY, kHeight / 2);  // both reach well above half the cell
    EXPECT_LT(maxY, kHeight);
    EXPECT_GT(minY, -kHeight / 2);
    EXPECT_GT(outline.cellIncX, kHeight / 3);
    EXPECT_LE(outline.cellIncX, kHeight);
    EXPECT_EQ(outline.cellIncY, 0);
  }
  // Twice the cell, twice the advance.
  EXPECT_NEAR(Outline(U'中', "宋体", 2 * kHeight).cellIncX, 2 * Outline(U'中').cellIncX, 1);
}

TEST_F(SystemGlyphSourceTest, EscapementTurnsOutlineAndAdvance) {
  struct Turn {
    int32_t escapement;
    std::function<FixedPoint(FixedPoint)> map;  // where an upright point goes
  };
  const Turn turns[] = {
      {900,
       [](FixedPoint p) {
         // 900 is a quarter turn counterclockwise with y up: (x, y) goes to (-y, x).
         return FixedPoint{-p.y, p.x};
       }},
      {1800,
       [](FixedPoint p) {
         return FixedPoint{-p.x, -p.y};
       }},
      {2700,
       [](FixedPoint p) {
         return FixedPoint{p.y, -p.x};
       }},
  };
  const GlyphOutline upright = Outline(U'中');
  for (const Turn& turn : turns) {
    GlyphOutline expected = upright;
    for (GlyphPolygon& polygon : expected.polygons) {
      polygon.start = turn.map(polygon.start);
      for (GlyphCurve& curve : polygon.curves) {
        for (FixedPoint& p : curve.points) p = turn.map(p);
      }
    }
    const GlyphOutline turned = Outline(U'中', "宋体", kHeight, turn.escapement);
    EXPECT_EQ(turned.polygons, expected.polygons) << turn.escapement;
    // Advance (x right, y down as a device counts): the upright advance turned the same way.
    const FixedPoint advance = turn.map({upright.cellIncX, 0});
    // For 900, the upright advance (w, 0) maps to (0, w), so cellIncX must be 0 and cellIncY must
    // be -w; the sign flips because the device counts y downward.
    EXPECT_EQ(turned.cellIncX, advance.x) << turn.escapement;
    EXPECT_EQ(turned.cellIncY, -advance.y) << turn.escapement;
  }
  // Back upright after the turns: the same outline as at first.
  EXPECT_EQ(Outline(U'中').polygons, upright.polygons);
}

TEST_F(SystemGlyphSourceTest, CharactersWithoutInkStillAdvance) {
  const GlyphOutline space = Outline(U' ');
  EXPECT_TRUE(space.polygons.empty());
  EXPECT_GT(space.cellIncX, 0);

  ASSERT_TRUE(glyphs->SelectFont("宋体", kHeight, 0));
  GlyphOutline missing;
  // This character is expected to be missing from the face, so the call fails with no polygons and
  // an advance of zero or more.
  EXPECT_FALSE(glyphs->GetGlyphOutline(U'\U0001F600', missing));
  EXPECT_TRUE(missing.polygons.empty());
  EXPECT_GE(missing.cellIncX, 0);
}

TEST_F(SystemGlyphSourceTest, RefusesHeightsBeyondFixedPoint) {
  // A height of 1 << 20 must be refused with a message; since nothing has been selected, the next
  // outline request fails too.
  EXPECT_FALSE(glyphs->SelectFont("宋体", 1 << 20, 0));
  EXPECT_FALSE(glyphs->LastError().empty());
  GlyphOutline outline;
  EXPECT_FALSE(glyphs->GetGlyphOutline(U'A', outline));
}

}  // namespace
}  // namespace jetdesk
