#pragma once
// A glyph source with a fixed, tiny outline per character, recording what it was asked.

#include <string>
#include <vector>

#include "platform/GlyphSource.h"

namespace jetdesk::test {

class FakeGlyphSource final : public GlyphSource {
 public:
  // Every character is one triangle (0,0) -> (1,0) -> (1,1) in font units, which
  // becomes three strokes, and advances the pen by `advance`.
  bool SelectFont(std::string_view face, int32_t height, int32_t escapementTenths) override {
    faces.emplace_back(face);
    heights.push_back(height);
    escapements.push_back(escapementTenths);
    return fontExists;
  }
  bool GetGlyphOutline(char32_t character, GlyphOutline& outline) override {
    characters.push_back(character);
    GlyphCurve line{kCurveLine, {{kFixedOne, 0}, {kFixedOne, kFixedOne}}};
    outline.polygons = {GlyphPolygon{{0, 0}, {line}}};
    outline.cellIncX = advance;
    outline.cellIncY = 0;
    return true;
  }
  const std::string& LastError() const override { return error; }

  bool fontExists = true;              // answer of SelectFont
  int32_t advance = 10;                // pen advance per character, plot units
  std::string error = "no such font";  // LastError text
  std::vector<std::string> faces;      // faces selected, in order
  std::vector<int32_t> heights;        // heights selected, plot units
  std::vector<int32_t> escapements;    // escapements selected, tenths of a degree
  std::u32string characters;           // characters asked for, in order
};

}  // namespace jetdesk::test
