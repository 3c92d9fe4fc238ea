#include "plotfile/HpglInterpreter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/Numeric.h"
#include "platform/TextCodec.h"
#include "plotfile/ArcChords.h"
#include "plotfile/TextStrokes.h"

namespace jetdesk {
namespace {

// Label height per centimetre of SI character height: 1200 / 25.4, not the 400 plot
// units of a centimetre, so an SI height raises the label height far less than its size on
// paper would. Kept, since the labels of existing markers are drawn at these heights.
constexpr double kSiCentimetresToLabelHeight = 47.24409448818898;

// Drawn share of each dash period, in percent, by line type 0 to 7.
constexpr int kDashPercent[] = {0, 0, 50, 70, 80, 70, 50, 70};
// Line types outside the table (negative ones use their magnitude) draw half of
// each period: a visible dash pattern rather than nothing or a solid line.
constexpr int kUnknownDashPercent = 50;
// Each dash period is this many times the LT length, in plot units.
constexpr float kDashPeriodPerLength = 8.0f;

// Longest GB18030 character, bytes: a label with more bytes than this many per allowed
// character is too long before it is decoded.
constexpr size_t kMaxBytesPerLabelChar = 4;
constexpr size_t kMaxLabelBytes = kMaxLabelChars * kMaxBytesPerLabelChar;

bool IsUtf8Lead(char c) {
  return (static_cast<uint8_t>(c) & 0xC0) != 0x80;
}

// Keeps a scaled coordinate finite: repeated SC can scale far past any roll (and an
// infinite scale times 0 is not a number).
float ClampCoordinate(float value) {
  constexpr auto kLimit = static_cast<float>(kMaxCoordinate);
  if (std::isnan(value)) return 0.0f;
  return std::clamp(value, -kLimit, kLimit);
}

// Direction of (run, rise) in degrees, 0 up to 360, counter-clockwise from +X.
float DirectionDegrees(double run, double rise) {
  if (run == 0) return rise > 0 ? 90.0f : 270.0f;
  double degrees = std::atan2(rise, run) * 180.0 / std::numbers::pi;
  if (degrees < 0) degrees += 360.0;
  if (degrees >= 360.0) degrees -= 360.0;
  return static_cast<float>(degrees);
}

int DashPercent(float dashType) {
  int32_t type = TruncateToInt32(dashType);
  if (type < 0) type = type == INT32_MIN ? INT32_MAX : -type;
  return type < static_cast<int32_t>(std::size(kDashPercent)) ? kDashPercent[type]
                                                              : kUnknownDashPercent;
}

double Unscaled(float value, float scale) {
  const auto unscaled = static_cast<double>(value);
  return scale != 0 ? unscaled / static_cast<double>(scale) : unscaled;
}

}  // namespace

HpglInterpreter::HpglInterpreter(PlotDrawing& drawing, PlotReaderContext& context)
    : drawing_(drawing), context_(context) {}

void HpglInterpreter::Apply(const HpglToken& token) {
  switch (token.kind) {
    case HpglTokenKind::kPlainMove:
      SetMoveMode(token.mnemonic);
      return MovePairs(token.mnemonic, token.values);
    case HpglTokenKind::kInstruction:
      return ApplyInstruction(token);
    case HpglTokenKind::kEncodedPoint:
      return FollowEncodedPoint(token.point);
  }
}

void HpglInterpreter::CheckUnfinishedLabel(size_t bytes) {
  if (bytes > kMaxLabelBytes) RefuseLabelTooLong();
}

void HpglInterpreter::ApplyInstruction(const HpglToken& token) {
  const uint16_t mnemonic = token.mnemonic;
  switch (mnemonic) {
    case kPA:
    case kPD:
    case kPU:
    case kPR:
      SetMoveMode(mnemonic);
      FollowJoinedMode(token.joined);
      return MovePairs(mnemonic, token.values);
    case kPG:
      return HandlePageAdvance(token);
    case kVS:
      // Files that write VS5 give the page offset in PG itself.
      if (token.parameters.starts_with('5')) pageVariant_ = true;
      return;
    case kLB:
      if (token.lowerPen) penUp_ = false;
      if (!token.parameters.empty()) DrawLabel(token.parameters);
      return;
    case kLT:
      if (token.parameters.empty()) dashed_ = false;
      return ApplySettings(mnemonic, token.values);
    case kDI:
    case kIP:
    case kSC:
    case kSI:
      return ApplySettings(mnemonic, token.values);
    default:
      if (IsShapeMnemonic(mnemonic)) DrawShape(mnemonic, token.values);
      return;
  }
}

// PU lifts the pen and PD lowers it; PA makes the moves after it absolute, PR relative.
void HpglInterpreter::SetMoveMode(uint16_t mnemonic) {
  if (mnemonic == kPU) penUp_ = true;
  if (mnemonic == kPD) penUp_ = false;
  if (mnemonic == kPA) relative_ = false;
  if (mnemonic == kPR) relative_ = true;
}

// "PUPA400,400" and "PDPR5,5" join two mnemonics; the first one rules (the letters of the
// second are dropped from the parameters), but the second one's switch between absolute
// and relative moves holds for the instructions after it, or a file that writes "PUPA"
// after PR would go on moving relatively. Which pen the second one asks for is left
// alone, as it always was.
void HpglInterpreter::FollowJoinedMode(uint16_t joined) {
  if (joined == kPA) relative_ = false;
  if (joined == kPR) relative_ = true;
}

// Every pair of a polyline moves with the pen down unless flagged pen up; the pen stays
// as the last pair left it.
void HpglInterpreter::FollowEncodedPoint(const EncodedPoint& point) {
  penUp_ = point.penUp;
  if (point.absolute) {
    MoveTo(point.x + pageOffset_, point.y, true);
  } else {
    MoveBy(point.x, point.y, true);
  }
}

// After VS5 a PG adds its page number to the page offset; otherwise a bare PG starts the
// next page where the pen stands.
void HpglInterpreter::HandlePageAdvance(const HpglToken& token) {
  if (pageVariant_) {
    pageOffset_ = TruncateToInt32(token.values.front() + pageOffset_);
  } else if (token.parameters.empty()) {
    pageOffset_ = TruncateToInt32(pageOffset_ + static_cast<double>(positionX_));
  }
}

void HpglInterpreter::DrawLabel(std::string_view bytes) {
  if (bytes.size() > kMaxLabelBytes) return RefuseLabelTooLong();
  TextRequest request;
  request.height = drawing_.labelHeight;
  request.x = TruncateToInt32(positionX_);
  request.y = TruncateToInt32(positionY_);
  request.text = Gb18030ToUtf8(bytes);
  request.angle = labelAngle_;
  if (static_cast<size_t>(std::count_if(request.text.begin(), request.text.end(), IsUtf8Lead)) >
      kMaxLabelChars) {
    return RefuseLabelTooLong();
  }
  RenderTextStrokes(drawing_.segments, drawing_.extents, request, TextBoxStart::kAsItStands,
                    context_.glyphs, context_.prompt);
  if (drawing_.segments.size() > context_.maxSegments) RefuseTooManyStrokes();
}

// The pairs of a PA, PD, PU or PR: positions, or steps when the moves are relative (PR
// always, PD and PU after a PR).
void HpglInterpreter::MovePairs(uint16_t mnemonic, std::span<const double> values) {
  if (mnemonic == kPR || (relative_ && (mnemonic == kPD || mnemonic == kPU))) {
    return MoveByPairs(values);
  }
  for (size_t i = 0; i < values.size() && refusal_.empty(); i += 2) {
    MoveTo(values[i] + pageOffset_, PairY(values, i), mnemonic != kPU);
  }
}

// The pairs of DI, IP, SC, LT and SI; most of them use only their first one or two.
void HpglInterpreter::ApplySettings(uint16_t mnemonic, std::span<const double> values) {
  // The page offset moves positions; it has no business in angles or line types.
  const bool isPosition = mnemonic == kIP || mnemonic == kSC;
  for (size_t i = 0, pair = 0; i < values.size() && refusal_.empty(); i += 2, ++pair) {
    const double x = values[i] + (isPosition ? pageOffset_ : 0);
    const double y = PairY(values, i);
    switch (mnemonic) {
      case kDI:
        labelAngle_ = DirectionDegrees(x, y);
        return;
      case kIP:
        if (pair == 0) {
          SetPosition(x, y);
          break;
        }
        scaleP2X_ = static_cast<float>(x);
        scaleP2Y_ = static_cast<float>(y);
        return;
      case kSC:
        if (pair == 0) {
          scaleMaxX_ = static_cast<float>(y);
          SetPosition(x, y);
          break;
        }
        scaleMaxY_ = static_cast<float>(y);
        ApplyScaling();
        return;
      case kLT:
        dashType_ = static_cast<float>(x);
        dashLength_ = static_cast<float>(y);
        dashed_ = true;
        return;
      case kSI: {
        const double height = y * kSiCentimetresToLabelHeight;
        if (height > drawing_.labelHeight) drawing_.labelHeight = TruncateToInt32(height);
        return;
      }
      default:
        return;
    }
  }
}

// Y of the pair that starts at `values[i]`; a lone last field takes the previous pair's.
double HpglInterpreter::PairY(std::span<const double> values, size_t i) {
  if (i + 1 < values.size()) lastY_ = values[i + 1];
  return lastY_;
}

// Relative moves take whole pairs; a lone last field has no partner and is dropped.
void HpglInterpreter::MoveByPairs(std::span<const double> values) {
  for (size_t i = 0; i + 1 < values.size() && refusal_.empty(); i += 2) {
    MoveBy(values[i], values[i + 1], true);
  }
}

// Circles, arcs and rectangles. Circles and rectangles are drawn whatever the pen state;
// arcs only with the pen down.
void HpglInterpreter::DrawShape(uint16_t mnemonic, std::span<const double> v) {
  const auto chordAt = [&](size_t index) {
    return ChordDegrees(index < v.size() ? v[index] : kDefaultChordDegrees);
  };
  switch (mnemonic) {
    case kCI:
      if (!v.empty()) DrawCircle(v[0], chordAt(1));
      return;
    case kAA:
      if (v.size() >= 3) FollowArc(v[0] + pageOffset_, v[1], v[2], chordAt(3));
      return;
    case kAR:
      if (v.size() >= 3) FollowArc(UserX() + v[0], UserY() + v[1], v[2], chordAt(3));
      return;
    case kEA:
    case kRA:
      if (v.size() >= 2) DrawRectangle(ScaledX(v[0] + pageOffset_), ScaledY(v[1]));
      return;
    case kER:
    case kRR:
      if (v.size() >= 2) {
        DrawRectangle(ClampCoordinate(positionX_ + ScaledX(v[0])),
                      ClampCoordinate(positionY_ + ScaledY(v[1])));
      }
      return;
    default:
      return;
  }
}

// A circle of `radius` file units around the position, from angle 0 counter-clockwise;
// the position stays at the centre.
void HpglInterpreter::DrawCircle(double radius, double chordDegrees) {
  if (radius == 0) return;
  const float centreX = positionX_;
  const float centreY = positionY_;
  const double userX = UserX();
  const double userY = UserY();
  positionX_ = ScaledX(userX + radius);
  positionY_ = centreY;
  const int chords = ChordCount(kMaxSweepDegrees, chordDegrees);
  for (int i = 1; i <= chords && refusal_.empty(); ++i) {
    const Rotation turn =
        RotationOf(i == chords ? kMaxSweepDegrees : kMaxSweepDegrees * i / chords);
    StrokeTo(ScaledX(userX + radius * turn.cos), ScaledY(userY + radius * turn.sin));
  }
  positionX_ = centreX;
  positionY_ = centreY;
}

// An arc around (centreX, centreY), file units, from the position through `sweep`
// degrees (counter-clockwise when positive); the position ends at its end.
void HpglInterpreter::FollowArc(double centreX, double centreY, double sweep, double chordDegrees) {
  if (std::isnan(sweep)) return;
  sweep = std::clamp(sweep, -kMaxSweepDegrees, kMaxSweepDegrees);
  const double startX = UserX() - centreX;
  const double startY = UserY() - centreY;
  if (startX == 0 && startY == 0) return;
  const int chords = ChordCount(sweep, chordDegrees);
  for (int i = penUp_ ? chords : 1; i <= chords && refusal_.empty(); ++i) {
    const Rotation turn = RotationOf(i == chords ? sweep : sweep * i / chords);
    const double x = centreX + startX * turn.cos - startY * turn.sin;
    const double y = centreY + startX * turn.sin + startY * turn.cos;
    if (penUp_) {
      SetPosition(x, y);
    } else {
      StrokeTo(ScaledX(x), ScaledY(y));
    }
  }
}

// The outline of the rectangle between the position and (x, y), plot units after
// scaling; the position stays.
void HpglInterpreter::DrawRectangle(float x, float y) {
  const float fromX = positionX_;
  const float fromY = positionY_;
  StrokeTo(x, fromY);
  StrokeTo(x, y);
  StrokeTo(fromX, y);
  StrokeTo(fromX, fromY);
}

float HpglInterpreter::ScaledX(double x) const {
  return ClampCoordinate(static_cast<float>(x) * drawing_.scaleX);
}
float HpglInterpreter::ScaledY(double y) const {
  return ClampCoordinate(static_cast<float>(y) * drawing_.scaleY);
}

// The position in the file's own units, before scaling.
double HpglInterpreter::UserX() const {
  return Unscaled(positionX_, drawing_.scaleX);
}
double HpglInterpreter::UserY() const {
  return Unscaled(positionY_, drawing_.scaleY);
}

void HpglInterpreter::SetPosition(double x, double y) {
  positionX_ = ScaledX(x);
  positionY_ = ScaledY(y);
}

// Moves to (x, y) file units; draws when `mayDraw` and the pen is down.
void HpglInterpreter::MoveTo(double x, double y, bool mayDraw) {
  const float fromX = positionX_;
  const float fromY = positionY_;
  SetPosition(x, y);
  if (!mayDraw || penUp_) return;
  if (dashed_) {
    AppendDashed(fromX, fromY, positionX_, positionY_);
  } else {
    Append({fromX, fromY, positionX_, positionY_});
  }
}

// Moves by (dx, dy) file units; draws when `mayDraw` and the pen is down.
void HpglInterpreter::MoveBy(double dx, double dy, bool mayDraw) {
  const float toX = ClampCoordinate(positionX_ + ScaledX(dx));
  const float toY = ClampCoordinate(positionY_ + ScaledY(dy));
  if (!mayDraw || penUp_) {
    positionX_ = toX;
    positionY_ = toY;
    return;
  }
  StrokeTo(toX, toY);
}

// Draws from the position to (x, y), plot units after scaling, and moves there.
void HpglInterpreter::StrokeTo(float x, float y) {
  const float fromX = positionX_;
  const float fromY = positionY_;
  positionX_ = x;
  positionY_ = y;
  if (dashed_) {
    AppendDashed(fromX, fromY, x, y);
  } else {
    Append({fromX, fromY, x, y});
  }
}

void HpglInterpreter::ApplyScaling() {
  constexpr float kMinScaleValue = 0.001f;
  if (scaleMaxX_ >= kMinScaleValue && scaleMaxY_ >= kMinScaleValue && scaleP2X_ >= kMinScaleValue &&
      scaleP2Y_ >= kMinScaleValue) {
    drawing_.scaleX = drawing_.scaleX * scaleP2X_ / scaleMaxX_;
    drawing_.scaleY = drawing_.scaleY * scaleP2Y_ / scaleMaxY_;
  }
}

void HpglInterpreter::Append(const PlotSegment& segment) {
  if (drawing_.segments.size() >= context_.maxSegments) {
    RefuseTooManyStrokes();
    return;
  }
  drawing_.segments.push_back(segment);
}

// Breaks a stroke into dashes: per period a drawn share, then a closing piece.
void HpglInterpreter::AppendDashed(float x1, float y1, float x2, float y2) {
  if (dashLength_ <= 0) return;
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float length = std::sqrt(dx * dx + dy * dy);
  const int64_t periods = TruncateToInt64(length / (dashLength_ * kDashPeriodPerLength));
  if (periods < 0 ||
      static_cast<uint64_t>(periods) >= context_.maxSegments - drawing_.segments.size()) {
    if (periods > 0) RefuseTooManyStrokes();
    return;
  }
  const float fraction = static_cast<float>(DashPercent(dashType_)) * 0.01f;
  float stepX = 0;
  float stepY = 0;
  if (periods >= 1) {
    stepX = dx / static_cast<float>(periods);
    stepY = dy / static_cast<float>(periods);
  }
  for (int64_t i = 0; i < periods; ++i) {
    const float from = static_cast<float>(i);
    const float to = from + fraction;
    Append({x1 + from * stepX, y1 + from * stepY, x1 + to * stepX, y1 + to * stepY});
  }
  const float all = static_cast<float>(periods);
  Append({x1 + all * stepX, y1 + all * stepY, x2, y2});
}

void HpglInterpreter::RefuseTooManyStrokes() {
  refusal_ = "图形线段太多，无法打印！（最多 " + std::to_string(context_.maxSegments) + " 条）";
}

void HpglInterpreter::RefuseLabelTooLong() {
  refusal_ =
      "标注文字太长，无法打印！（一个标注最多 " + std::to_string(kMaxLabelChars) + " 个字符）";
}

}  // namespace jetdesk
