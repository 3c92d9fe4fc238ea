#include "raster/BandLists.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "platform/Numeric.h"
#include "platform/PageRelease.h"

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

// Where the pieces of the strokes go: counted first, so that every band can be given
// exactly the room it needs, then stored.
class PieceSink {
 public:
  explicit PieceSink(BandLists& bands) : bands_(bands), counts_(bands.size(), 0) {}

  void Append(int64_t band, const PlotSegment& piece) {
    if (band < 0 || band >= static_cast<int64_t>(bands_.size())) return;
    if (counting_) {
      ++counts_[static_cast<size_t>(band)];
    } else {
      bands_[static_cast<size_t>(band)].push_back(piece);
    }
  }
  // Ends the counting pass: every band reserves its pieces.
  void StartStoring() {
    for (size_t b = 0; b < bands_.size(); ++b) bands_[b].reserve(bands_[b].size() + counts_[b]);
    counts_ = {};
    counting_ = false;
  }
  size_t BandCount() const { return bands_.size(); }

 private:
  BandLists& bands_;
  std::vector<size_t> counts_;  // pieces per band found by the counting pass
  bool counting_ = true;        // the first pass only counts
};

// Pieces of a stroke that crosses band boundaries: each band between the first and the
// last gets the part down to its bottom edge; `XAt` gives the X at a boundary. Bands
// past the lists are not visited, so a stroke reaching far below stays cheap.
template <typename XAt>
void AppendPieces(PieceSink& sink, const OrderedStroke& o, int32_t bandHeight, XAt xAt) {
  const float h = static_cast<float>(bandHeight);
  const int64_t first = TruncateToInt32(o.y1 / h);
  const int64_t last = TruncateToInt32(o.y2 / h);
  const int64_t stop = std::min<int64_t>(last, static_cast<int64_t>(sink.BandCount()));
  float x = o.x1;
  float y = o.y1;
  for (int64_t band = first; band < stop; ++band) {
    const float bottom = BandBottom(band, bandHeight);
    const float bottomX = xAt(bottom);
    sink.Append(band, {x, y, bottomX, bottom});
    x = bottomX;
    y = bottom;
  }
  sink.Append(last, {x, y, o.x2, o.y2});
}

void SplitStroke(PieceSink& sink, const PlotSegment& segment, int32_t bandHeight) {
  const OrderedStroke o = Order(segment);
  if (SameCoordinate(o.x1, o.x2)) {
    AppendPieces(sink, o, bandHeight, [&](float) { return o.x1; });
  } else if (SameCoordinate(o.y1, o.y2)) {
    sink.Append(TruncateToInt32(o.y1 / static_cast<float>(bandHeight)), {o.x1, o.y1, o.x2, o.y2});
  } else {
    const float slope = (o.x2 - o.x1) / (o.y2 - o.y1);
    AppendPieces(sink, o, bandHeight,
                 [&](float bottom) { return o.x1 + slope * bottom - slope * o.y1; });
  }
}

// Strokes handed back to the system at a time when the drawing is consumed.
constexpr size_t kReleaseStride = size_t{1} << 16;

// Cuts every stroke into the bands: a counting pass, then the storing pass. With
// `consume`, the pages of strokes already stored are handed back as it goes.
bool Split(BandLists& bands, const SegmentList& strokes, int32_t bandHeight, UserPrompt& prompt,
           bool consume) {
  // A band height of 0 would divide by zero; a negative one cannot come from any
  // cartridge count and would put every piece into a band that does not exist.
  if (bandHeight <= 0) {
    prompt.ShowMessage(kBadBandHeight);
    return false;
  }
  try {
    PieceSink sink(bands);
    for (const PlotSegment& segment : strokes) SplitStroke(sink, segment, bandHeight);
    sink.StartStoring();
    for (size_t i = 0; i < strokes.size(); ++i) {
      SplitStroke(sink, strokes[i], bandHeight);
      if (consume && (i + 1) % kReleaseStride == 0) {
        ReleasePages(strokes.data(), strokes.data() + i + 1);
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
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
  return Split(bands, drawing.segments, bandHeight, prompt, false);
}

bool MoveIntoBands(BandLists& bands, PlotDrawing& drawing, int32_t bandHeight, UserPrompt& prompt) {
  const bool split = Split(bands, drawing.segments, bandHeight, prompt, true);
  SegmentList().swap(drawing.segments);
  return split;
}

}  // namespace jetdesk
