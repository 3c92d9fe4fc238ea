#include "plotfile/DxfParser.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <numbers>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>

#include "plotfile/DxfTextCodes.h"

namespace jetdesk {
namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The sections that hold entities.
enum class DxfSection { kOther, kBlocks, kEntities };

// Records dxflib is given. Every other record is passed over before dxflib sees its
// groups: dxflib trusts the counts some of them carry (a HATCH's edges, a LEADER's
// vertices), and the drawing model has no use for them.
constexpr std::string_view kReadTypes[] = {
    "SECTION", "ENDSEC", "EOF",    "TABLE",    "ENDTAB",     "LAYER",  "BLOCK",
    "ENDBLK",  "POINT",  "LINE",   "POLYLINE", "LWPOLYLINE", "VERTEX", "SEQEND",
    "SPLINE",  "ARC",    "CIRCLE", "ELLIPSE",  "INSERT",     "TEXT",   "MTEXT"};
// The type name dxflib is given for a record passed over: one it does not know.
constexpr const char* kPassedOverType = "PASSED-OVER";

// Points of one LWPOLYLINE or SPLINE that dxflib is given at most.
constexpr size_t kMaxListItems = size_t{1} << 24;

// POLYLINE flags (group 70).
constexpr int kClosedFlag = 1;
constexpr int kMeshFlags = 16 | 64;  // 3D mesh, polyface mesh
// VERTEX flags (group 70): a spline frame's control point, which is not on the line; a
// polyface mesh's vertex, and its face records (the face flag without the vertex flag).
constexpr int kFrameControlFlag = 16;
constexpr int kMeshVertexFlag = 64;
constexpr int kFaceFlag = 128;

// TEXT alignment codes (groups 72 and 73).
constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 1;
constexpr int kAlignRight = 2;
constexpr int kAlignMiddle = 4;
constexpr int kVAlignBottom = 1;
constexpr int kVAlignMiddle = 2;
constexpr int kVAlignTop = 3;
// MTEXT line pitch as a multiple of its text height, at a spacing factor of 1.
constexpr double kMTextLinePitch = 5.0 / 3.0;

// Prefixes of the texts a pattern file carries about itself (compared in upper case).
constexpr std::string_view kStyleNameKey = "STYLE NAME:";
constexpr std::string_view kUnitsKey = "UNITS:";
constexpr std::string_view kPatternKeys[] = {
    "PIECE NAME:", "SIZE:", "CATEGORY:", "QUANTITY:", "ANNOTATION:"};
constexpr std::string_view kAstmMark = "ASTM";

std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// Turns the entity records dxflib reports into the drawing's entities and blocks.
class DrawingCollector : public DL_CreationAdapter {
 public:
  explicit DrawingCollector(DxfDrawing& drawing) : drawing_(drawing) {}

  DxfSection section = DxfSection::kOther;  // the section being read
  double mtextAngleDeg = 0;                 // direction of the MTEXT being read, degrees

  using DL_CreationAdapter::addComment;
  using DL_CreationAdapter::addMTextChunk;
  using DL_CreationAdapter::setVariableInt;

  void addBlock(const DL_BlockData& data) override {
    FinishPending();
    block_ = section == DxfSection::kBlocks ? &drawing_.blocks[data.name] : nullptr;
    if (block_ != nullptr) *block_ = DxfBlock{{data.bpx, data.bpy}, {}};
  }
  void endBlock() override {
    FinishPending();
    block_ = nullptr;
  }
  void addPoint(const DL_PointData& data) override { Add(DxfMark{{data.x, data.y}}); }
  void addLine(const DL_LineData& data) override {
    Add(DxfPath{{{data.x1, data.y1, 0}, {data.x2, data.y2, 0}}, false});
  }
  void addArc(const DL_ArcData& data) override {
    Add(DxfArc{{data.cx, data.cy}, data.radius, data.angle1, data.angle2});
  }
  void addCircle(const DL_CircleData& data) override {
    Add(DxfArc{{data.cx, data.cy}, data.radius, 0, 360.0});
  }
  void addEllipse(const DL_EllipseData& data) override {
    Add(DxfEllipse{{data.cx, data.cy}, {data.mx, data.my}, data.ratio, data.angle1, data.angle2});
  }
  void addPolyline(const DL_PolylineData& data) override {
    FinishPending();
    if ((data.flags & kMeshFlags) != 0) {
      ++drawing_.summary.skipped["POLYLINE"];
      return;
    }
    StartPending(DxfPath{{}, (data.flags & kClosedFlag) != 0});
  }

  void addSpline(const DL_SplineData& data) override {
    FinishPending();
    DxfSpline spline;
    spline.degree = static_cast<int>(data.degree);
    StartPending(std::move(spline));
  }
  void addControlPoint(const DL_ControlPointData& data) override {
    if (DxfSpline* spline = PendingSpline()) {
      spline->controls.push_back({data.x, data.y});
      spline->weights.push_back(data.w);
    }
  }
  void addFitPoint(const DL_FitPointData& data) override {
    if (DxfSpline* spline = PendingSpline()) spline->fitPoints.push_back({data.x, data.y});
  }
  void addKnot(const DL_KnotData& data) override {
    if (DxfSpline* spline = PendingSpline()) spline->knots.push_back(data.k);
  }
  void endEntity() override { FinishPending(); }
  void addInsert(const DL_InsertData& data) override {
    if (section == DxfSection::kEntities) ++drawing_.summary.pieces;
    Add(DxfInsert{data.name,
                  {data.ipx, data.ipy},
                  data.sx,
                  data.sy,
                  data.angle,
                  std::max(data.cols, 1),
                  std::max(data.rows, 1),
                  data.colSp,
                  data.rowSp});
  }
  void addText(const DL_TextData& data) override {
    DxfText text;
    const bool aligned = data.hJustification != kAlignLeft || data.vJustification != 0;
    const bool usesSecondPoint = aligned && data.hJustification != 3 && data.hJustification != 5;
    text.anchor = usesSecondPoint ? DxfPoint{data.apx, data.apy} : DxfPoint{data.ipx, data.ipy};
    text.height = data.height;
    text.widthFactor = data.xScaleFactor > 0 ? data.xScaleFactor : 1.0;
    text.angleDeg = data.angle * kDegreesPerRadian;
    text.lineSpacing = data.height * kMTextLinePitch;
    switch (data.hJustification) {
      case kAlignCentre:
      case kAlignMiddle:
        text.along = TextAlongAnchor::kCentre;
        break;
      case kAlignRight:
        text.along = TextAlongAnchor::kRight;
        break;
      default:
        break;
    }
    if (data.hJustification == kAlignMiddle || data.vJustification == kVAlignMiddle) {
      text.across = TextAcrossAnchor::kMiddle;
    } else if (data.vJustification == kVAlignBottom) {
      text.across = TextAcrossAnchor::kBottom;
    } else if (data.vJustification == kVAlignTop) {
      text.across = TextAcrossAnchor::kTop;
    }
    text.lines = {PlainText(data.text)};
    NoteText(text.lines.front());
    Add(std::move(text));
  }
  void addMTextChunk(const std::string& chunk) override { mtextChunks_ += chunk; }
  void addMText(const DL_MTextData& data) override {
    DxfText text;
    text.anchor = {data.ipx, data.ipy};
    text.height = data.height;
    text.angleDeg = mtextAngleDeg;
    const double factor = data.lineSpacingFactor > 0 ? data.lineSpacingFactor : 1.0;
    text.lineSpacing = data.height * kMTextLinePitch * factor;
    // Attachment points 1 … 9: top, middle, bottom rows of left, centre, right.
    const int attachment = std::clamp(data.attachmentPoint, 1, 9) - 1;
    constexpr TextAlongAnchor kAlong[] = {TextAlongAnchor::kLeft, TextAlongAnchor::kCentre,
                                          TextAlongAnchor::kRight};
    constexpr TextAcrossAnchor kAcross[] = {TextAcrossAnchor::kTop, TextAcrossAnchor::kMiddle,
                                            TextAcrossAnchor::kBottom};
    text.along = kAlong[attachment % 3];
    text.across = kAcross[attachment / 3];
    text.lines = MTextLines(mtextChunks_ + data.text);
    mtextChunks_.clear();
    for (const std::string& line : text.lines) NoteText(line);
    Add(std::move(text));
  }
  void setVariableInt(const std::string& key, int value, int /*code*/) override {
    if (key == "$INSUNITS") drawing_.insUnits = value;
    if (key == "$MEASUREMENT") drawing_.measurement = value;
  }

  // Adds an entity whose parts were still arriving.
  void Finish() { FinishPending(); }

  // Adds a path read without dxflib, on `layer`.
  void AddPath(const std::string& layer, DxfPath path) {
    FinishPending();
    if (std::vector<DxfEntity>* target = Target()) {
      target->push_back({LayerIndex(layer), std::move(path)});
    }
  }
  // Adds a vertex read without dxflib to the POLYLINE being read, if any.
  void AddVertex(DxfVertex vertex) {
    if (!pending_) return;
    if (auto* path = std::get_if<DxfPath>(&pending_->shape)) path->vertices.push_back(vertex);
  }

 private:
  // Where the entity being completed goes; nullptr when it belongs to no drawn list.
  std::vector<DxfEntity>* Target() {
    if (section == DxfSection::kEntities) return &drawing_.entities;
    if (section == DxfSection::kBlocks && block_ != nullptr) return &block_->entities;
    return nullptr;
  }
  uint32_t LayerIndex() { return LayerIndex(getAttributes().getLayer()); }
  uint32_t LayerIndex(const std::string& layer) {
    const auto [at, added] =
        layerIndex_.try_emplace(layer, static_cast<uint32_t>(drawing_.layers.size()));
    if (added) drawing_.layers.push_back(layer);
    return at->second;
  }
  void Add(DxfShape shape) {
    FinishPending();
    if (std::vector<DxfEntity>* target = Target()) {
      target->push_back({LayerIndex(), std::move(shape)});
    }
  }
  void StartPending(DxfShape shape) {
    pendingTarget_ = Target();
    if (pendingTarget_ != nullptr) pending_ = DxfEntity{LayerIndex(), std::move(shape)};
  }
  void FinishPending() {
    if (pending_ && pendingTarget_ != nullptr) pendingTarget_->push_back(std::move(*pending_));
    pending_.reset();
    pendingTarget_ = nullptr;
  }
  DxfSpline* PendingSpline() {
    return pending_ ? std::get_if<DxfSpline>(&pending_->shape) : nullptr;
  }
  // Notes what a text says about the pattern convention, the style and the unit.
  void NoteText(std::string_view line) {
    const std::string upper = Upper(Trim(line));
    const auto value = [&](std::string_view key) {
      return std::string(Trim(Trim(line).substr(key.size())));
    };
    if (upper.starts_with(kStyleNameKey)) {
      drawing_.patternTexts = true;
      drawing_.summary.styleName = value(kStyleNameKey);
    } else if (upper.starts_with(kUnitsKey)) {
      drawing_.patternTexts = true;
      drawing_.unitsText = value(kUnitsKey);
    } else if (std::any_of(std::begin(kPatternKeys), std::end(kPatternKeys),
                           [&](std::string_view key) { return upper.starts_with(key); })) {
      drawing_.patternTexts = true;
    }
    if (upper.find(kAstmMark) != std::string::npos) drawing_.astmText = true;
  }

  DxfDrawing& drawing_;
  std::unordered_map<std::string, uint32_t> layerIndex_;  // layer name → index
  DxfBlock* block_ = nullptr;                             // block being read
  std::optional<DxfEntity> pending_;                 // POLYLINE or SPLINE still getting its parts
  std::vector<DxfEntity>* pendingTarget_ = nullptr;  // where pending_ goes
  std::string mtextChunks_;                          // MTEXT text before its last part
};

// One record (entity, table entry, header variable…): its first group and the rest.
struct DxfRecord {
  int code = 0;                                   // 0, or 9 for a header variable
  std::string type;                               // the first group's value
  std::vector<std::pair<int, std::string>> data;  // the groups after it
};

bool HasGroup(const DxfRecord& record, int code) {
  return std::any_of(record.data.begin(), record.data.end(),
                     [code](const auto& group) { return group.first == code; });
}
size_t CountGroups(const DxfRecord& record, int code) {
  return static_cast<size_t>(
      std::count_if(record.data.begin(), record.data.end(),
                    [code](const auto& group) { return group.first == code; }));
}
int IntGroup(const DxfRecord& record, int code, int fallback) {
  for (const auto& [groupCode, value] : record.data) {
    if (groupCode != code) continue;
    int number = fallback;
    const std::string_view text = Trim(value);
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
  }
  return fallback;
}
// A real group value as dxflib reads it (a decimal comma taken for a point); `fallback`
// when it is not a finite number.
double RealValue(std::string_view text, double fallback) {
  text = Trim(text);
  double real = fallback;
  if (text.find(',') == std::string_view::npos) {
    std::from_chars(text.data(), text.data() + text.size(), real);
  } else {
    std::string pointed(text);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    std::from_chars(pointed.data(), pointed.data() + pointed.size(), real);
  }
  return std::isfinite(real) ? real : fallback;
}
double RealGroup(const DxfRecord& record, int code, double fallback) {
  for (const auto& [groupCode, value] : record.data) {
    if (groupCode == code) return RealValue(value, fallback);
  }
  return fallback;
}
std::string LayerOf(const DxfRecord& record) {
  for (const auto& [groupCode, value] : record.data) {
    if (groupCode == 8) return value;
  }
  return kByBlockLayer;
}

// LWPOLYLINE: its vertices in order (10 starts one, 20 and 42 complete the last).
DxfPath LightPath(const DxfRecord& record) {
  DxfPath path;
  path.closed = (IntGroup(record, 70, 0) & kClosedFlag) != 0;
  for (const auto& [code, value] : record.data) {
    if (code == 10) path.vertices.push_back({RealValue(value, 0), 0, 0});
    if (path.vertices.empty()) continue;
    if (code == 20) path.vertices.back().y = RealValue(value, 0);
    if (code == 42) path.vertices.back().bulge = RealValue(value, 0);
  }
  return path;
}

// Gives the counts dxflib sizes its arrays by (the first of each pair) as the number of
// groups of the second code, ahead of them.
void SetCounts(DxfRecord& record, std::initializer_list<std::pair<int, int>> countAndItem) {
  std::vector<std::pair<int, std::string>> data;
  for (const auto& [countCode, itemCode] : countAndItem) {
    data.emplace_back(countCode, std::to_string(CountGroups(record, itemCode)));
  }
  for (auto& group : record.data) {
    const int code = group.first;
    const bool isCount = std::any_of(countAndItem.begin(), countAndItem.end(),
                                     [code](const auto& pair) { return pair.first == code; });
    if (!isCount) data.push_back(std::move(group));
  }
  record.data = std::move(data);
}

// Splits the file into records, passes over what dxflib should not see, makes the counts
// dxflib trusts match the groups, and hands the rest to dxflib group by group.
class RecordFeed {
 public:
  RecordFeed(DxfDrawing& drawing, DrawingCollector& collector)
      : drawing_(drawing), collector_(collector) {
    // Reading an empty stream puts dxflib's reader in its starting state.
    std::stringstream nothing;
    dxf_.in(nothing, &collector_);
  }

  void Group(int code, std::string value) {
    if (code == 999) return;  // a comment
    if (code == 0 || code == 9) {
      Flush();
      record_ = {code, std::move(value), {}};
      return;
    }
    if (!record_.type.empty()) record_.data.emplace_back(code, std::move(value));
  }

  // Hands over the last record and ends the last entity.
  void End() {
    Flush();
    Give(0, "EOF");
    Pump();
    collector_.Finish();
  }

 private:
  // Queues a group for dxflib. dxflib takes groups only from a stream it reads itself.
  void Give(int code, const std::string& value) {
    groups_ += std::to_string(code);
    groups_ += '\n';
    groups_ += value;
    groups_ += '\n';
  }
  // Hands the queued groups to dxflib.
  void Pump() {
    // dxflib counts lines in a static variable: two files read at once (the worker's
    // cost estimate beside a job) must take turns inside it.
    static std::mutex dxflibInUse;
    const std::lock_guard<std::mutex> turn(dxflibInUse);
    stream_.clear();
    stream_.str(groups_);
    while (dxf_.readDxfGroups(stream_, &collector_)) {
    }
    groups_.clear();
  }

  bool IsRead(const DxfRecord& record) const {
    if (record.code == 9) return true;
    if (std::find(std::begin(kReadTypes), std::end(kReadTypes), record.type) ==
        std::end(kReadTypes)) {
      return false;
    }
    // dxflib holds a list in an array of int-sized indexes; no real file comes near this.
    const size_t items =
        CountGroups(record, 10) + CountGroups(record, 11) + CountGroups(record, 40);
    return items <= kMaxListItems;
  }

  void Flush() {
    DxfRecord record = std::move(record_);
    record_ = {};
    if (record.type.empty()) return;
    if (!IsRead(record)) {
      const bool isEntity = collector_.section != DxfSection::kOther;
      if (isEntity) ++drawing_.summary.skipped[record.type];
      Give(0, kPassedOverType);
      Pump();
      return;
    }
    if (ReadsItself(record)) {
      // dxflib is given a record it passes over, which ends the record before.
      Give(0, kPassedOverType);
      Pump();
      AddItself(record);
      return;
    }
    // The first group ends the record before it, which is reported now.
    Give(record.code, record.type);
    Pump();
    if (record.type == "SPLINE") SetCounts(record, {{72, 40}, {73, 10}, {74, 11}});
    if (record.type == "MTEXT") collector_.mtextAngleDeg = MTextAngle(record);
    for (const auto& [code, value] : record.data) Give(code, value);
    Pump();
    if (record.type == "SECTION") collector_.section = SectionOf(record);
    if (record.type == "ENDSEC") collector_.section = DxfSection::kOther;
  }

  // The records that make most of a large file are read here: dxflib reads every number
  // through a string stream of its own, which made it read ten times slower than HP-GL.
  bool ReadsItself(const DxfRecord& record) const {
    return collector_.section != DxfSection::kOther &&
           (record.type == "LINE" || record.type == "LWPOLYLINE" || record.type == "VERTEX");
  }

  void AddItself(const DxfRecord& record) {
    if (record.type == "LWPOLYLINE") {
      collector_.AddPath(LayerOf(record), LightPath(record));
    } else if (record.type == "LINE") {
      collector_.AddPath(LayerOf(record),
                         DxfPath{{{RealGroup(record, 10, 0), RealGroup(record, 20, 0), 0},
                                  {RealGroup(record, 11, 0), RealGroup(record, 21, 0), 0}},
                                 false});
    } else {
      // A VERTEX of the POLYLINE being read; a spline frame's control points and a
      // polyface's faces are not on the line.
      const int flags = IntGroup(record, 70, 0);
      const bool face = (flags & kFaceFlag) != 0 && (flags & kMeshVertexFlag) == 0;
      if ((flags & kFrameControlFlag) != 0 || face) return;
      collector_.AddVertex(
          {RealGroup(record, 10, 0), RealGroup(record, 20, 0), RealGroup(record, 42, 0)});
    }
  }

  static DxfSection SectionOf(const DxfRecord& record) {
    for (const auto& [code, value] : record.data) {
      if (code != 2) continue;
      if (value == "BLOCKS") return DxfSection::kBlocks;
      if (value == "ENTITIES") return DxfSection::kEntities;
    }
    return DxfSection::kOther;
  }

  // An MTEXT's direction: its rotation (group 50, degrees), else its direction vector.
  static double MTextAngle(const DxfRecord& record) {
    if (HasGroup(record, 50)) return RealGroup(record, 50, 0);
    if (HasGroup(record, 11)) {
      return std::atan2(RealGroup(record, 21, 0), RealGroup(record, 11, 1)) * kDegreesPerRadian;
    }
    return 0;
  }

  DxfDrawing& drawing_;
  DrawingCollector& collector_;
  DL_Dxf dxf_;                 // dxflib's group interpreter
  std::string groups_;         // groups queued for dxflib, as file text
  std::istringstream stream_;  // what dxflib reads groups_ from
  DxfRecord record_;           // the record whose groups are arriving
};

// Reads one group code line; false when it is not a number dxflib accepts.
bool ParseGroupCode(std::string_view line, int& code) {
  line = Trim(line);
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), code);
  return error == std::errc() && end == line.data() + line.size() && code >= 0 &&
         code < DL_DXF_MAXGROUPCODE;
}

// A value line as dxflib keeps it: no leading blanks, no trailing blanks or line end, and
// never longer than its line buffer.
void TrimValue(std::string& value) {
  const std::string_view trimmed = Trim(value);
  value = std::string(trimmed.substr(0, DL_DXF_MAXLINE - 1));
}

}  // namespace

bool ParseDxf(std::istream& in, DxfDrawing& drawing, std::string& error) {
  DrawingCollector collector(drawing);
  RecordFeed feed(drawing, collector);
  std::string codeLine;
  std::string value;
  for (size_t lineNumber = 1; std::getline(in, codeLine); lineNumber += 2) {
    int code = 0;
    if (!ParseGroupCode(codeLine, code)) {
      error = "DXF 文件格式错误：第 " + std::to_string(lineNumber) + " 行应为组码！";
      return false;
    }
    if (!std::getline(in, value)) break;
    TrimValue(value);
    if (code == 0 && value == "EOF") break;
    feed.Group(code, std::move(value));
  }
  if (in.bad()) {
    error = "读取文件出错！";
    return false;
  }
  feed.End();
  return true;
}

}  // namespace jetdesk
