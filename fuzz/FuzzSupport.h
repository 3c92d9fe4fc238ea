#pragma once
// What the fuzz targets share: a prompt that says nothing and answers No (the platform's),
// a glyph source cheap enough for thousands of executions per second, and a scratch folder
// in memory.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/GlyphSource.h"
#include "platform/UserPrompt.h"

namespace jetdesk::fuzz {

using jetdesk::SilentPrompt;

// Every character is the same small triangle: label handling (placement, direction,
// size, spacing, the cost bounds) is exercised without paying for real outlines, which
// cost milliseconds a character.
class TriangleGlyphSource final : public GlyphSource {
 public:
  bool SelectFont(std::string_view, int32_t, int32_t) override { return true; }
  bool GetGlyphOutline(char32_t, GlyphOutline& outline) override {
    const GlyphCurve line{kCurveLine, {{kFixedOne, 0}, {kFixedOne, kFixedOne}}};
    outline.polygons = {GlyphPolygon{{0, 0}, {line}}};
    outline.cellIncX = kAdvance;
    outline.cellIncY = 0;
    return true;
  }
  const std::string& LastError() const override { return error_; }

 private:
  static constexpr int32_t kAdvance = 10;  // pen advance per character, plot units
  std::string error_;
};

// One scratch folder per process, removed at exit; in memory where possible, since the
// targets write a file for every input.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return dir_; }
  // Replaces `name` in the folder with `bytes`; aborts when it cannot be written.
  std::filesystem::path Write(const std::string& name, std::string_view bytes) const;

 private:
  std::filesystem::path dir_;
};

// Aborts (a finding) when `condition` does not hold.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace jetdesk::fuzz
