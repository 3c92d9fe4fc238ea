#pragma once
// The preview of a queue entry as a picture for the web page: the drawing placed as the
// preview pane shows it (the drawing, or the print preview), drawn with the pane's own
// stroke rule into a 1-bit PNG of a bounded size.

#include <cstdint>
#include <optional>
#include <string>

#include "config/PrintConfig.h"
#include "document/JobPreparation.h"

namespace jetdesk {

// Widths the web page may ask for, pixels.
inline constexpr int kMinPreviewWidth = 64;
inline constexpr int kMaxPreviewWidth = 2048;
// Tallest picture, pixels: a drawing taller for its width is drawn smaller to fit.
inline constexpr int kMaxPreviewHeight = 2048;

// Which of the preview pane's views.
enum class PreviewKind : uint8_t {
  kDrawing,  // the drawing as it is (the size column's measure)
  kPrint,    // as it will print, from the entry's start position
};

// What to draw.
struct PreviewAsk {
  std::string file;              // plot file (UTF-8 path)
  std::optional<float> startCm;  // the entry's start position, centimetres (print view)
  PreviewKind kind = PreviewKind::kDrawing;
  int width = kMinPreviewWidth;  // pixels, within kMinPreviewWidth … kMaxPreviewWidth
};

// The strokes of `placed` drawn `width` pixels across (fewer when the height bound makes
// it narrower) as a PNG file's bytes; empty when it cannot be written.
std::string DrawPreviewPng(const PlacedDrawing& placed, int width);

// The PNG of `ask` prepared with `config`; empty with `error` set when the file cannot be
// read or placed.
std::string PreviewPng(const PreviewAsk& ask, const PrintConfig& config,
                       const PreparationServices& services, std::string& error);

}  // namespace jetdesk
