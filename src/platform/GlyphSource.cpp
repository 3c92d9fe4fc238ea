#include "platform/GlyphSource.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <thread>
#include <unordered_map>

#include "platform/Mutex.h"

namespace jetdesk {

namespace {

// FreeType positions are 26.6 fixed point; outlines are handed out in 16.16.
constexpr int32_t kFixed26Dot6To16Dot16 = 1024;
// One pixel in 26.6 fixed point.
constexpr FT_Pos kPixel26Dot6 = 64;
// Tenths of a degree in half a turn.
constexpr double kTenthsPerHalfTurn = 1800.0;
// Cell height used when a caller asks for height 0, plot units (what a display font
// of 12 points at 96 dpi measures).
constexpr int32_t kDefaultCellHeight = 16;
// Largest cell height whose glyphs still fit 16.16 fixed point (±32767) with room for
// glyphs that reach beyond their cell, plot units.
constexpr int32_t kMaxCellHeight = 16384;
// Glyph outlines kept before the cache is emptied and starts over.
constexpr size_t kGlyphCacheLimit = 8192;
// Glyphs are loaded as scalable outlines without hinting: hinting only nudges points
// by a fraction of a unit at label sizes, and unhinted outlines turn exactly with
// the escapement.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;

// A face name that the program maps onto an installed family itself.
struct FaceAlias {
  const char* face;     // name the callers ask for
  const char* family;   // installed family that stands in for it
  const char* package;  // Debian package that installs the family
};

constexpr const char* kUmingFamily = "AR PL UMing CN";
constexpr const char* kUmingPackage = "fonts-arphic-uming";

// The Windows Song face of Chinese label text and its Latin name.
constexpr FaceAlias kFaceAliases[] = {
    {"宋体", kUmingFamily, kUmingPackage},
    {"SimSun", kUmingFamily, kUmingPackage},
};

// Generic families: whatever the configuration picks for them is right.
constexpr const char* kGenericFamilies[] = {"serif", "sans-serif", "sans", "monospace", "mono"};

bool SameFamily(const char* a, const char* b) {
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a),
                            reinterpret_cast<const FcChar8*>(b)) == 0;
}

const FaceAlias* FindAlias(const std::string& face) {
  for (const FaceAlias& alias : kFaceAliases) {
    if (SameFamily(alias.face, face.c_str())) return &alias;
  }
  return nullptr;
}

bool IsGeneric(const std::string& face) {
  for (const char* generic : kGenericFamilies) {
    if (SameFamily(generic, face.c_str())) return true;
  }
  return false;
}

// Fontconfig rules that put each alias family first, strongly, whenever its face name
// is asked for; nothing else in the configuration changes.
std::string AliasRules() {
  std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n";
  for (const FaceAlias& alias : kFaceAliases) {
    xml += "<match target=\"pattern\"><test name=\"family\"><string>";
    xml += alias.face;
    xml += "</string></test><edit name=\"family\" mode=\"prepend_first\" binding=\"strong\">";
    xml += "<string>";
    xml += alias.family;
    xml += "</string></edit></match>\n";
  }
  xml += "</fontconfig>\n";
  return xml;
}

struct FcConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct FcPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FtLibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FtFaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigDeleter>;
using FcPatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;
using FtLibraryPtr = std::unique_ptr<FT_LibraryRec_, FtLibraryDeleter>;
using FtFacePtr = std::unique_ptr<FT_FaceRec_, FtFaceDeleter>;

int32_t ToFixed(FT_Pos value) {
  const int64_t fixed = static_cast<int64_t>(value) * kFixed26Dot6To16Dot16;
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(fixed < kMin ? kMin : (fixed > kMax ? kMax : fixed));
}

// Rounds a 26.6 value to whole pixels, halves away from zero so that a turned glyph
// advances by exactly the negated or swapped amount of the upright one.
int32_t RoundToPixels(FT_Pos value) {
  const FT_Pos half = kPixel26Dot6 / 2;
  return static_cast<int32_t>(value >= 0 ? (value + half) / kPixel26Dot6
                                         : -((-value + half) / kPixel26Dot6));
}

PointKind KindOfTag(char tag) {
  switch (FT_CURVE_TAG(tag)) {
    case FT_CURVE_TAG_ON:
      return PointKind::kOnCurve;
    case FT_CURVE_TAG_CUBIC:
      return PointKind::kCubicControl;
    default:
      return PointKind::kQuadraticControl;
  }
}

void AppendOutline(const FT_Outline& outline, std::vector<GlyphPolygon>& polygons) {
  std::vector<ContourPoint> contour;
  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int last = outline.contours[c];
    contour.clear();
    for (int i = first; i <= last && i < outline.n_points; ++i) {
      contour.push_back({{ToFixed(outline.points[i].x), ToFixed(outline.points[i].y)},
                         KindOfTag(outline.tags[i])});
    }
    GlyphPolygon polygon;
    if (ContourToPolygon(contour, polygon)) polygons.push_back(std::move(polygon));
    first = last + 1;
  }
}

// Which glyph of the selected font; the cache holds one outline per key.
struct GlyphKey {
  char32_t character;  // code point
  int32_t height;      // cell height as selected, plot units
  int32_t escapement;  // tenths of a degree
  bool operator==(const GlyphKey&) const = default;
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& key) const {
    const uint64_t size = (static_cast<uint64_t>(static_cast<uint32_t>(key.height)) << 32) |
                          static_cast<uint32_t>(key.escapement);
    return std::hash<uint64_t>()(size * 0x9E3779B97F4A7C15ull ^ key.character);
  }
};
// A cached answer of GetGlyphOutline.
struct CachedGlyph {
  GlyphOutline outline;  // polygons and increments
  bool found;            // the font has the character
};

class FreeTypeGlyphSource final : public GlyphSource {
 public:
  bool SelectFont(std::string_view face, int32_t height, int32_t escapementTenths) override;
  bool GetGlyphOutline(char32_t character, GlyphOutline& outline) override;
  const std::string& LastError() const override { return lastError_; }

 private:
  bool Fail(std::string message) {
    lastError_ = std::move(message);
    return false;
  }
  bool EnsureLibraries();
  bool OpenFace(const std::string& face);
  bool ResolveFace(const std::string& face, std::string& file, int& index);
  bool ApplySize(int32_t height);
  void ApplyEscapement(int32_t escapementTenths);
  bool LoadGlyph(char32_t character, CachedGlyph& glyph);

  FcConfigPtr config_;      // our own configuration with the alias rules
  FtLibraryPtr library_;    // FreeType instance of this source
  FtFacePtr face_;          // the face opened for faceName_, null when it failed
  std::string faceName_;    // face name last asked for
  std::string faceError_;   // why faceName_ could not be opened, empty when it was
  bool selected_ = false;   // the last SelectFont succeeded
  int32_t height_ = 0;      // selected cell height, plot units
  int32_t escapement_ = 0;  // selected escapement, tenths of a degree
  std::unordered_map<GlyphKey, CachedGlyph, GlyphKeyHash> cache_;  // outlines of face_
  std::string lastError_;  // UTF-8 reason of the last failure
};

bool FreeTypeGlyphSource::EnsureLibraries() {
  if (!library_) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return Fail("无法初始化字体库 FreeType");
    library_.reset(library);
  }
  if (!config_) {
    // The system configuration plus our aliases, in a configuration only this source
    // uses, so nothing else in the process sees the aliases.
    FcConfigPtr config(FcInitLoadConfig());
    if (!config) return Fail("无法读取 fontconfig 配置");
    const std::string rules = AliasRules();
    if (!FcConfigParseAndLoadFromMemory(config.get(),
                                        reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue) ||
        !FcConfigBuildFonts(config.get())) {
      return Fail("无法建立 fontconfig 字体列表");
    }
    config_ = std::move(config);
  }
  return true;
}

bool FreeTypeGlyphSource::ResolveFace(const std::string& face, std::string& file, int& index) {
  const FaceAlias* alias = FindAlias(face);
  const std::string wanted = alias ? alias->family : face;
  auto missing = [&] {
    std::string message = "找不到字体“" + face + "”";
    if (alias) {
      message += "（需要 " + wanted + "，请安装软件包 " + alias->package + "）";
    }
    return Fail(message);
  };

  FcPatternPtr pattern(FcPatternCreate());
  if (!pattern ||
      !FcPatternAddString(pattern.get(), FC_FAMILY,
                          reinterpret_cast<const FcChar8*>(face.c_str())) ||
      !FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue) ||
      !FcConfigSubstitute(config_.get(), pattern.get(), FcMatchPattern)) {
    return missing();
  }
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternPtr match(FcFontMatch(config_.get(), pattern.get(), &result));
  if (!match) return missing();

  // Fontconfig always answers with some font; only the asked-for family will do, as
  // a stand-in of other metrics would print labels of another size and shape.
  bool familyFits = IsGeneric(face);
  FcChar8* family = nullptr;
  for (int i = 0;
       !familyFits && FcPatternGetString(match.get(), FC_FAMILY, i, &family) == FcResultMatch;
       ++i) {
    familyFits = SameFamily(reinterpret_cast<const char*>(family), wanted.c_str());
  }
  FcChar8* path = nullptr;
  if (!familyFits || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch) {
    return missing();
  }
  file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return true;
}

bool FreeTypeGlyphSource::OpenFace(const std::string& face) {
  if (face == faceName_) return face_ ? true : Fail(faceError_);
  face_.reset();
  cache_.clear();
  faceName_ = face;
  faceError_.clear();
  std::string file;
  int index = 0;
  FT_Face opened = nullptr;
  if (!EnsureLibraries() || !ResolveFace(face, file, index)) {
    faceError_ = lastError_;
    return false;
  }
  if (FT_New_Face(library_.get(), file.c_str(), index, &opened) != 0 || !FT_IS_SCALABLE(opened)) {
    if (opened) FT_Done_Face(opened);
    faceError_ = "无法打开字体文件 " + file;
    return Fail(faceError_);
  }
  face_.reset(opened);
  return true;
}

bool FreeTypeGlyphSource::ApplySize(int32_t height) {
  if (height == 0) height = kDefaultCellHeight;
  if (height > kMaxCellHeight || height < -kMaxCellHeight) {
    return Fail("字体高度 " + std::to_string(height) + " 超出范围");
  }
  // A positive height is the cell, ascent plus descent as Windows measures them (the
  // OS/2 "win" metrics); a negative one is the em.
  double emPixels = std::abs(height);
  if (height > 0) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_.get(), FT_SFNT_OS2));
    double cellUnits = os2 && os2->version != 0xFFFF
                           ? static_cast<double>(os2->usWinAscent) + os2->usWinDescent
                           : 0.0;
    if (cellUnits <= 0) cellUnits = face_->ascender - face_->descender;
    if (cellUnits > 0) emPixels = height * face_->units_per_EM / cellUnits;
  }
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  request.height = static_cast<FT_Long>(std::lround(emPixels * kPixel26Dot6));
  request.width = request.height;
  if (request.height <= 0 || FT_Request_Size(face_.get(), &request) != 0) {
    return Fail("无法设置字体高度 " + std::to_string(height));
  }
  return true;
}

void FreeTypeGlyphSource::ApplyEscapement(int32_t escapementTenths) {
  const double radians = escapementTenths * std::numbers::pi / kTenthsPerHalfTurn;
  const auto cosine = static_cast<FT_Fixed>(std::lround(std::cos(radians) * double{kFixedOne}));
  const auto sine = static_cast<FT_Fixed>(std::lround(std::sin(radians) * double{kFixedOne}));
  FT_Matrix turn{cosine, -sine, sine, cosine};
  FT_Set_Transform(face_.get(), &turn, nullptr);
}

bool FreeTypeGlyphSource::SelectFont(std::string_view face, int32_t height,
                                     int32_t escapementTenths) {
  selected_ = false;
  if (!OpenFace(std::string(face)) || !ApplySize(height)) return false;
  ApplyEscapement(escapementTenths);
  height_ = height;
  escapement_ = escapementTenths;
  selected_ = true;
  return true;
}

bool FreeTypeGlyphSource::LoadGlyph(char32_t character, CachedGlyph& glyph) {
  // A character the font lacks is drawn as nothing but still takes the room of the
  // font's missing-glyph box, so the rest of the label keeps its place.
  const FT_UInt index = FT_Get_Char_Index(face_.get(), character);
  glyph.found = index != 0;
  if (FT_Load_Glyph(face_.get(), index, kLoadFlags) != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(character));
    return Fail(std::string("字体中无法读取字符 ") + code);
  }
  const FT_GlyphSlot slot = face_->glyph;
  if (glyph.found && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    AppendOutline(slot->outline, glyph.outline.polygons);
  }
  // The advance comes back turned with the outline, y up; the pen moves in device
  // sense, y down.
  glyph.outline.cellIncX = RoundToPixels(slot->advance.x);
  glyph.outline.cellIncY = -RoundToPixels(slot->advance.y);
  return true;
}

bool FreeTypeGlyphSource::GetGlyphOutline(char32_t character, GlyphOutline& outline) {
  outline = GlyphOutline{};
  if (!selected_) return Fail("未选择字体");
  const GlyphKey key{character, height_, escapement_};
  if (auto hit = cache_.find(key); hit != cache_.end()) {
    outline = hit->second.outline;
    return hit->second.found;
  }
  CachedGlyph glyph{};
  if (!LoadGlyph(character, glyph)) return false;
  if (cache_.size() >= kGlyphCacheLimit) cache_.clear();
  const bool found = glyph.found;
  outline = glyph.outline;
  cache_.emplace(key, std::move(glyph));
  return found;
}

}  // namespace

bool ContourToPolygon(std::span<const ContourPoint> contour, GlyphPolygon& polygon) {
  const size_t count = contour.size();
  if (count < 2) return false;
  size_t first = 0;
  while (first < count && contour[first].kind != PointKind::kOnCurve) ++first;

  GlyphPolygon result;
  if (first == count) {
    // Only controls: the curve passes halfway between the last and the first one.
    const FixedPoint a = contour[count - 1].at;
    const FixedPoint b = contour[0].at;
    result.start = {static_cast<int32_t>((static_cast<int64_t>(a.x) + b.x) / 2),
                    static_cast<int32_t>((static_cast<int64_t>(a.y) + b.y) / 2)};
    GlyphCurve spline{kCurveQuadraticSpline, {}};
    for (const ContourPoint& point : contour) spline.points.push_back(point.at);
    spline.points.push_back(result.start);
    result.curves.push_back(std::move(spline));
    polygon = std::move(result);
    return true;
  }

  // Walk the contour once, starting after its first on-curve point.
  auto at = [&](size_t step) -> const ContourPoint& { return contour[(first + step) % count]; };
  result.start = at(0).at;
  size_t step = 1;
  while (step < count) {
    const PointKind kind = at(step).kind;
    GlyphCurve curve{kind == PointKind::kOnCurve            ? kCurveLine
                     : kind == PointKind::kQuadraticControl ? kCurveQuadraticSpline
                                                            : kCurveCubicSpline,
                     {}};
    for (; step < count && at(step).kind == kind; ++step) curve.points.push_back(at(step).at);
    if (kind != PointKind::kOnCurve) {
      // Controls end at the next point on the curve, which is the start when the
      // contour runs out.
      curve.points.push_back(step < count ? at(step++).at : result.start);
    }
    result.curves.push_back(std::move(curve));
  }
  polygon = std::move(result);
  return true;
}

namespace {

// Hands every call to the calling thread's own FreeType source: selecting a font and then
// reading its glyphs is a pair that must not interleave with another thread's pair.
class PerThreadGlyphSource final : public GlyphSource {
 public:
  bool SelectFont(std::string_view face, int32_t height, int32_t escapementTenths) override {
    return Mine().SelectFont(face, height, escapementTenths);
  }
  bool GetGlyphOutline(char32_t character, GlyphOutline& outline) override {
    return Mine().GetGlyphOutline(character, outline);
  }
  const std::string& LastError() const override { return Mine().LastError(); }

 private:
  GlyphSource& Mine() const EXCLUDES(mutex_) {
    MutexLock lock(mutex_);
    std::unique_ptr<GlyphSource>& source = sources_[std::this_thread::get_id()];
    if (!source) source = std::make_unique<FreeTypeGlyphSource>();
    return *source;
  }

  mutable Mutex mutex_;  // guards the map, not the sources (each has one thread)
  mutable std::map<std::thread::id, std::unique_ptr<GlyphSource>> sources_
      GUARDED_BY(mutex_);  // per thread
};

}  // namespace

std::unique_ptr<GlyphSource> CreateSystemGlyphSource() {
  return std::make_unique<PerThreadGlyphSource>();
}

}  // namespace jetdesk
