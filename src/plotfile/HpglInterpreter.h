#pragma once
// Follows HP-GL instructions, as the lexer hands them on, and draws their strokes into a
// drawing: pen state, absolute and relative moves, scaling, page offsets, circles, arcs
// and rectangles, dashed lines, and labels drawn through the label font.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "plotfile/HpglLexer.h"
#include "plotfile/HpglReader.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// One per plot file: the state its instructions build up as they are followed.
class HpglInterpreter {
 public:
  // Draws into `drawing` with its scale and label height; `context` gives the label font,
  // the prompt for font trouble and the stroke limit.
  HpglInterpreter(PlotDrawing& drawing, PlotReaderContext& context);

  // Follows one token; to be called only while Refusal() is empty.
  void Apply(const HpglToken& token);

  // A label of `bytes` bytes so far still waits for its end: refuses the drawing when
  // that is already more than a label may have, rather than hold ever more of it.
  void CheckUnfinishedLabel(size_t bytes);

  // Why the drawing cannot be held (too many strokes, a label too long); empty while it
  // can. Once set, nothing more is added.
  const std::string& Refusal() const { return refusal_; }

 private:
  void ApplyInstruction(const HpglToken& token);
  void SetMoveMode(uint16_t mnemonic);
  void FollowJoinedMode(uint16_t joined);
  void FollowEncodedPoint(const EncodedPoint& point);
  void HandlePageAdvance(const HpglToken& token);
  void DrawLabel(std::string_view bytes);
  void MovePairs(uint16_t mnemonic, std::span<const double> values);
  void ApplySettings(uint16_t mnemonic, std::span<const double> values);
  double PairY(std::span<const double> values, size_t i);
  void MoveByPairs(std::span<const double> values);
  void DrawShape(uint16_t mnemonic, std::span<const double> values);
  void DrawCircle(double radius, double chordDegrees);
  void FollowArc(double centreX, double centreY, double sweep, double chordDegrees);
  void DrawRectangle(float x, float y);

  float ScaledX(double x) const;
  float ScaledY(double y) const;
  double UserX() const;
  double UserY() const;
  void SetPosition(double x, double y);
  void MoveTo(double x, double y, bool mayDraw);
  void MoveBy(double dx, double dy, bool mayDraw);
  void StrokeTo(float x, float y);
  void ApplyScaling();
  void Append(const PlotSegment& segment);
  void AppendDashed(float x1, float y1, float x2, float y2);
  void RefuseTooManyStrokes();
  void RefuseLabelTooLong();

  PlotDrawing& drawing_;        // where the strokes go
  PlotReaderContext& context_;  // label font, prompt, stroke limit
  std::string refusal_;         // why the drawing cannot be held; empty while it can

  bool penUp_ = true;         // strokes only while the pen is down
  bool relative_ = false;     // PR seen since the last PA: PU and PD move by their pairs
  float positionX_ = 0;       // pen position, plot units after scaling
  float positionY_ = 0;       // pen position, plot units after scaling
  double lastY_ = 0;          // Y of the previous pair, file units, for a lone last field
  int32_t pageOffset_ = 0;    // added to X of every position before scaling, file units
  bool pageVariant_ = false;  // VS5 seen: PG carries the page offset itself
  bool dashed_ = false;       // strokes are broken into dashes
  float dashType_ = 0;        // LT line type
  float dashLength_ = 0;      // LT pattern length, which sets the dash period in plot units
  float labelAngle_ = 0;      // label direction, degrees counter-clockwise from +X
  float scaleP2X_ = 0;        // second IP point, X, file units
  float scaleP2Y_ = 0;        // second IP point, Y, file units
  float scaleMaxX_ = 0;       // X maximum of the last SC, user units
  float scaleMaxY_ = 0;       // Y maximum of the last SC, user units
};

}  // namespace jetdesk
