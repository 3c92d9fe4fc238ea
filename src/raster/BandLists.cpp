#include "raster/BandLists.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "platform/Numeric.h"

namespace jetdesk {
namespace {

// Shown when the band height cannot cut a drawing.
constexpr const char* kBadBandHeight = "数据段宽度有误！";
// Ends closer than this along an axis count as equal on it, plot units.
constexpr double kSameCoordinate = 0.00001;

// A stroke with its ends ordered along the feed, both at or below the top of the job.
struct OrderedStroke {
  float x1;  // upper end, X, plot units
  float y1;  // upper end, Y, plot units (>= 0)
  float x2;  // lower end, X, plot units
  float y2;  // lower end, Y, plot units (>= y1 unless NaN)
};

OrderedStroke Order(const PlotSegment& s) {
  OrderedStroke o{s.x1, s.y1, s.x2, s.y2};
  if (o.y1 > o.y2) {
    std::swap(o.x1, o.x2);
    std::swap(o.y1, o.y2);
  }
  // Strokes above the top of the job are pulled onto it rather than lost.
  if (o.y1 < 0) o.y1 = 0;
  if (o.y2 < 0) o.y2 = 0;
  return o;
}

bool SameCoordinate(float a, float b) {
  return static_cast<double>(std::fabs(a - b)) < kSameCoordinate;
}

// Top of band `band + 1`, plot units; 64 bits because a tall job times the band
// height leaves the int32 range.
float BandBottom(int64_t band, int32_t bandHeight) {
  return static_cast<float>((band + 1) * bandHeight);
}

void Append(BandLists& bands, int64_t band, const PlotSegment& piece) {
  if (band >= 0 && band < static_cast<int64_t>(bands.size())) {
    bands[static_cast<size_t>(band)].push_back(piece);
  }
}

// Pieces of a stroke that crosses band boundaries: each band between the first and the
// last gets the part down to its bottom edge; `XAt` gives the X at a boundary. Bands
// past the lists are not visited, so a stroke reaching far below stays cheap.
template <typename XAt>
void AppendPieces(BandLists& bands, const OrderedStroke& o, int32_t bandHeight, XAt xAt) {
  const float h = static_cast<float>(bandHeight);
  const int64_t first = TruncateToInt32(o.y1 / h);
  const int64_t last = TruncateToInt32(o.y2 / h);
  const int64_t stop = std::min<int64_t>(last, static_cast<int64_t>(bands.size()));
  float x = o.x1;
  float y = o.y1;
  for (int64_t band = first; band < stop; ++band) {
    const float bottom = BandBottom(band, bandHeight);
    const float bottomX = xAt(bottom);
    Append(bands, band, {x, y, bottomX, bottom});
    x = bottomX;
    y = bottom;
  }
  Append(bands, last, {x, y, o.x2, o.y2});
}

void SplitStroke(BandLists& bands, const PlotSegment& segment, int32_t bandHeight) {
  const OrderedStroke o = Order(segment);
  if (SameCoordinate(o.x1, o.x2)) {
    AppendPieces(bands, o, bandHeight, [&](float) { return o.x1; });
  } else if (SameCoordinate(o.y1, o.y2)) {
    Append(bands, TruncateToInt32(o.y1 / static_cast<float>(bandHeight)), {o.x1, o.y1, o.x2, o.y2});
  } else {
    const float slope = (o.x2 - o.x1) / (o.y2 - o.y1);
    AppendPieces(bands, o, bandHeight,
                 [&](float bottom) { return o.x1 + slope * bottom - slope * o.y1; });
  }
}

}  // namespace

bool CreateBandLists(BandLists& bands, int32_t bandCount) {
  bands.clear();
  bands.shrink_to_fit();
  if (bandCount < 1 || bandCount > kMaxBandCount) return true;
  try {
    bands.resize(static_cast<size_t>(bandCount));
  } catch (const std::bad_alloc&) {
    bands = BandLists();
    return false;
  }
  return true;
}

bool SplitIntoBands(BandLists& bands, const PlotDrawing& drawing, int32_t bandHeight,
                    UserPrompt& prompt) {
  // A band height of 0 would divide by zero; a negative one cannot come from any
  // cartridge count and would put every piece into a band that does not exist.
  if (bandHeight <= 0) {
    prompt.ShowMessage(kBadBandHeight);
    return false;
  }
  try {
    for (const PlotSegment& segment : drawing.segments) SplitStroke(bands, segment, bandHeight);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace jetdesk
