#include "plotfile/PlotText.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace jetdesk {
namespace {

constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;

constexpr std::array<bool, 256> MakeControlTable() {
  std::array<bool, 256> control{};
  for (int c = 0; c < kFirstPrintable; ++c) control[static_cast<size_t>(c)] = true;
  for (char allowed : {'\t', '\n', '\v', '\f', '\r', '\x03', '\x04', '\x1b', '\x1a'}) {
    control[static_cast<uint8_t>(allowed)] = false;
  }
  control[kDelete] = true;
  return control;
}
constexpr std::array<bool, 256> kIsControl = MakeControlTable();

}  // namespace

size_t CountControlBytes(std::string_view sample) {
  return static_cast<size_t>(std::count_if(
      sample.begin(), sample.end(), [](char c) { return kIsControl[static_cast<uint8_t>(c)]; }));
}

bool LooksLikePlotText(std::string_view sample) {
  sample = sample.substr(0, kPlotTextSampleBytes);
  return CountControlBytes(sample) * kBytesPerControlByteAllowed <= sample.size();
}

}  // namespace jetdesk
