#include "queue/QueueEntry.h"

#include <cstdio>
#include <cstdlib>

namespace jetdesk {
namespace {

// Characters the position dialog's edit field hands over.
constexpr size_t kMaxPositionChars = 259;
// A start position must exceed this to count, centimetres.
constexpr float kLeastStartCm = 0.0001f;

}  // namespace

QueueEntry QueueEntry::New(EntryStatus status, std::string path) {
  QueueEntry entry;
  entry.status = status;
  entry.path = std::move(path);
  return entry;
}

MeasuredSize SizeOf(const JobGeometry& geometry, const PrintConfig& config) {
  return {static_cast<double>(geometry.widthM / config.xScaleRatio),
          static_cast<double>(geometry.lengthM / config.yScaleRatio)};
}

float ShownStartCm(float startCm) {
  // Through the very digits the remark shows, so the row and the paper never disagree.
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(startCm));
  return std::strtof(text, nullptr);
}

std::optional<float> StartWorthKeeping(float startCm) {
  if (!(startCm > kLeastStartCm)) return std::nullopt;
  return ShownStartCm(startCm);
}

float PositionFromText(std::string_view text) {
  const std::string head(text.substr(0, kMaxPositionChars));
  return std::strtof(head.c_str(), nullptr);
}

}  // namespace jetdesk
