#pragma once
// Text turned into straight strokes from font outlines: the text of plot-file
// labels and the label blocks the program prints itself.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"
#include "plotfile/PlotDrawing.h"

namespace jetdesk {

// Face name every caller uses.
inline constexpr const char* kLabelFace = "宋体";

// Label blocks the program prints itself: lines of this height, this far apart, upside
// down (they are mirrored into reading direction when placed).
inline constexpr int32_t kLabelBlockHeight = 288;     // plot units
inline constexpr int32_t kLabelBlockLinePitch = 432;  // plot units, 1.5 × the height
inline constexpr float kLabelBlockAngle = 180.0f;     // degrees
// Characters of the maker name and of the file name that a label block shows.
inline constexpr size_t kLabelBlockNameChars = 33;
inline constexpr size_t kLabelBlockFileChars = 32;

// Strokes of one label being built, with the box of the points produced.
struct TextStrokeSet {
  SegmentList segments;  // outline strokes, plot units
  Extents box;           // bounding box of the points produced, plot units
};

// One line of text to turn into strokes.
struct TextRequest {
  std::string face = kLabelFace;  // font face name
  int32_t height = 0;             // font cell height, plot units
  int32_t x = 0;                  // pen start X, plot units
  int32_t y = 0;                  // pen start Y (top of the text line), plot units
  std::string text;               // the characters, UTF-8
  float angle = 0;                // text direction, degrees counter-clockwise
};

// How the box is treated before the first glyph.
enum class TextBoxStart {
  kAtPen,       // label blocks: the box starts as the pen point (x, y)
  kAsItStands,  // plot-file labels: the text extends the box the holder already has
};

// Appends the outline strokes of request.text to `segments` and extends `box` with
// every record's end point. Unsupported record types show "字体不支持" once per
// record. Returns false when the font cannot be selected (reported through `prompt`
// once per glyph source); nothing is appended then.
bool RenderTextStrokes(SegmentList& segments, Extents& box, const TextRequest& request,
                       TextBoxStart boxStart, GlyphSource& glyphs, UserPrompt& prompt);

// The label-block variant on a TextStrokeSet.
bool RenderTextStrokes(TextStrokeSet& set, const TextRequest& request, GlyphSource& glyphs,
                       UserPrompt& prompt);

// Renders up to three lines of a label block into `set` (label variant, x 0, y at the
// line pitch). Returns false when the font cannot be selected.
bool RenderLabelLines(TextStrokeSet& set, const std::vector<std::string>& lines,
                      GlyphSource& glyphs, UserPrompt& prompt);

// Normalises the set to x from 13000 and y from 144, mirrors it horizontally inside
// its box, then moves it by (dx, dy). Returns the segment count times 16.
int32_t PlaceLabelBlock(TextStrokeSet& set, float dx, float dy);

}  // namespace jetdesk
