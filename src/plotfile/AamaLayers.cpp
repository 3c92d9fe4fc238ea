#include "plotfile/AamaLayers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace jetdesk {
namespace {

// A range of pattern layer numbers and how they print.
struct PatternLayerRule {
  int first;         // first layer number of the range
  int last;          // last layer number of the range
  LayerStyle style;  // how its entities print
};

// The pattern layers. Turn and curve points only mark where the outline bends; the
// mirror (fold) line and the sew line are dashed, as pattern makers draw them. Layers
// not listed (grade references, stripe and plaid lines, notches, texts…) print solid.
constexpr LayerStyle kHidden{false, false, false};
constexpr LayerStyle kDashed{true, true, false};
constexpr LayerStyle kDrillHoles{true, false, true};
constexpr PatternLayerRule kPatternLayerRules[] = {
    {2, 3, kHidden},        // turn points, curve points
    {6, 6, kDashed},        // mirror line
    {13, 13, kDrillHoles},  // drill holes
    {14, 14, kDashed},      // sew lines
};
constexpr int kSewLineLayer = 14;

std::string_view Trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The number a pattern layer is named by; -1 for a name that is not a number.
int LayerNumber(std::string_view layer) {
  layer = Trim(layer);
  int number = -1;
  const auto [end, error] = std::from_chars(layer.data(), layer.data() + layer.size(), number);
  if (error != std::errc() || end != layer.data() + layer.size()) return -1;
  return number;
}

}  // namespace

bool IsLayerLeftOut(std::string_view layer, std::string_view leftOutLayers) {
  layer = Trim(layer);
  while (!leftOutLayers.empty()) {
    const size_t comma = leftOutLayers.find(',');
    const std::string_view name = Trim(leftOutLayers.substr(0, comma));
    if (!name.empty() && SameName(name, layer)) return true;
    if (comma == std::string_view::npos) break;
    leftOutLayers.remove_prefix(comma + 1);
  }
  return false;
}

LayerStyle StyleOfLayer(std::string_view layer, DxfConvention convention,
                        const DxfOptions& options) {
  if (IsLayerLeftOut(layer, options.leftOutLayers)) return kHidden;
  if (convention == DxfConvention::kPlain) return {};
  const int number = LayerNumber(layer);
  if (number == kSewLineLayer && !options.printSewLines) return kHidden;
  for (const PatternLayerRule& rule : kPatternLayerRules) {
    if (number >= rule.first && number <= rule.last) return rule.style;
  }
  return {};
}

}  // namespace jetdesk
