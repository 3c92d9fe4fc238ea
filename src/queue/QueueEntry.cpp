#include "queue/QueueEntry.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace jetdesk {
namespace {

// Characters the position dialog's edit field hands over.
constexpr size_t kMaxPositionChars = 259;

}  // namespace

QueueEntry QueueEntry::New(std::string_view status, std::string path) {
  return QueueEntry{std::string(status),
                    std::move(path),
                    std::string(kOneCopy),
                    std::string(kNotMeasured),
                    {},
                    {}};
}

int CopiesOf(const std::string& copies, size_t maxChars) {
  const std::string text = copies.substr(0, maxChars);
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

std::string SizeText(const JobGeometry& geometry, const PrintConfig& config) {
  char text[128];
  std::snprintf(text, sizeof text, "宽度=%0.4f(M), 长度=%0.4f(M)",
                static_cast<double>(geometry.widthM / config.xScaleRatio),
                static_cast<double>(geometry.lengthM / config.yScaleRatio));
  return text;
}

std::string RemarkForStart(float startCm) {
  char text[96];
  std::snprintf(text, sizeof text, "从%.2f厘米处开始", static_cast<double>(startCm));
  return text;
}

float StartCmOfRemark(const std::string& remark) {
  float cm = 0;
  if (remark.empty() || std::sscanf(remark.c_str(), "从%f厘米处开始", &cm) != 1) return 0;
  return cm;
}

float PositionFromText(std::string_view text) {
  const std::string head(text.substr(0, kMaxPositionChars));
  return std::strtof(head.c_str(), nullptr);
}

}  // namespace jetdesk
