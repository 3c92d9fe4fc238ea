#include "raster/BandLists.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "platform/Numeric.h"
#include "platform/PageRelease.h"
#include "platform/ParallelHalves.h"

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

// A piece of band `band` with its Y measured from the band's top, as the band holds it.
PlotSegment InBand(const PlotSegment& piece, int64_t band, int32_t bandHeight) {
  const float top = BandTop(band, bandHeight);
  return {piece.x1, YInBand(piece.y1, top), piece.x2, YInBand(piece.y2, top)};
}

// Pieces per band of either kind, counted before any is stored so that every band can be
// given exactly the room it needs.
struct PieceCounts {
  size_t packed = 0;  // pieces the band holds packed
  size_t exact = 0;   // pieces it holds as floats
};

class PieceCounter {
 public:
  PieceCounter(size_t bandCount, int32_t bandHeight)
      : counts_(bandCount), bandHeight_(bandHeight) {}

  void Append(int64_t band, const PlotSegment& piece) {
    if (band < 0 || band >= EndBand()) return;
    PieceCounts& counts = counts_[static_cast<size_t>(band)];
    if (BandStrokes::Packs(InBand(piece, band, bandHeight_))) {
      ++counts.packed;
    } else {
      ++counts.exact;
    }
  }
  // Bands past this one take no pieces.
  int64_t EndBand() const { return static_cast<int64_t>(counts_.size()); }
  // Adds the counts of `other`, which counted other strokes.
  void Add(const PieceCounter& other) {
    for (size_t b = 0; b < counts_.size(); ++b) {
      counts_[b].packed += other.counts_[b].packed;
      counts_[b].exact += other.counts_[b].exact;
    }
  }
  const std::vector<PieceCounts>& Counts() const { return counts_; }

 private:
  std::vector<PieceCounts> counts_;  // pieces per band
  int32_t bandHeight_;               // plot units
};

// Stores the pieces in their bands' lists, which have the room reserved.
class PieceStore {
 public:
  PieceStore(BandLists& bands, int32_t bandHeight) : bands_(bands), bandHeight_(bandHeight) {}

  void Append(int64_t band, const PlotSegment& piece) {
    if (band >= 0 && band < EndBand()) {
      bands_[static_cast<size_t>(band)].Add(InBand(piece, band, bandHeight_));
    }
  }
  // Bands past this one take no pieces.
  int64_t EndBand() const { return static_cast<int64_t>(bands_.size()); }

 private:
  BandLists& bands_;    // the lists being filled
  int32_t bandHeight_;  // plot units
};

// Pieces of a stroke that crosses band boundaries: each band between the first and the
// last gets the part down to its bottom edge; `XAt` gives the X at a boundary. Bands
// past the sink's are not visited, so a stroke reaching far below stays cheap.
template <typename Sink, typename XAt>
void AppendPieces(Sink& sink, const OrderedStroke& o, int64_t first, int64_t last,
                  int32_t bandHeight, XAt xAt) {
  const int64_t stop = std::min(last, sink.EndBand());
  float x = o.x1;
  float y = o.y1;
  for (int64_t band = first; band < stop; ++band) {
    const float bottom = BandTop(band + 1, bandHeight);
    const float bottomX = xAt(bottom);
    sink.Append(band, {x, y, bottomX, bottom});
    x = bottomX;
    y = bottom;
  }
  sink.Append(last, {x, y, o.x2, o.y2});
}

template <typename Sink>
void SplitStroke(Sink& sink, const PlotSegment& segment, int32_t bandHeight) {
  const OrderedStroke o = Order(segment);
  const float h = static_cast<float>(bandHeight);
  const int64_t first = TruncateToInt32(o.y1 / h);
  const int64_t last = TruncateToInt32(o.y2 / h);
  // Most strokes lie inside one band and go there whole, whatever their direction.
  if (first == last) {
    sink.Append(first, {o.x1, o.y1, o.x2, o.y2});
  } else if (SameCoordinate(o.x1, o.x2)) {
    AppendPieces(sink, o, first, last, bandHeight, [&](float) { return o.x1; });
  } else if (SameCoordinate(o.y1, o.y2)) {
    sink.Append(first, {o.x1, o.y1, o.x2, o.y2});
  } else {
    const float slope = (o.x2 - o.x1) / (o.y2 - o.y1);
    AppendPieces(sink, o, first, last, bandHeight,
                 [&](float bottom) { return o.x1 + slope * bottom - slope * o.y1; });
  }
}

// Strokes handed back to the system at a time when the drawing is consumed.
constexpr size_t kReleaseStride = size_t{1} << 16;
// Fewer strokes than this are cut on one core: a second thread would cost more than it
// saves.
constexpr size_t kStrokesForTwoCores = size_t{1} << 16;

// Pieces per band of every stroke, the two halves of the strokes counted at once when
// `parallel`.
std::vector<PieceCounts> CountPieces(const SegmentList& strokes, size_t bandCount,
                                     int32_t bandHeight, bool parallel) {
  PieceCounter counters[2] = {PieceCounter(bandCount, bandHeight),
                              PieceCounter(bandCount, bandHeight)};
  const size_t middle = parallel ? strokes.size() / 2 : strokes.size();
  RunBothHalves(parallel, [&](int half) {
    const size_t from = half == 0 ? 0 : middle;
    const size_t to = half == 0 ? middle : strokes.size();
    for (size_t i = from; i < to; ++i) SplitStroke(counters[half], strokes[i], bandHeight);
  });
  counters[0].Add(counters[1]);
  return counters[0].Counts();
}

// Stores every piece in stroke order. With `consume`, the pages of strokes already
// stored are handed back as it goes, so the strokes and their pieces are hardly ever
// held both at once. (Storing stays on one core for that reason: two halves of the bands
// stored at once would each have to read all strokes, and the slower one would hold
// back their release.)
void StorePieces(BandLists& bands, const SegmentList& strokes, int32_t bandHeight, bool consume) {
  PieceStore store(bands, bandHeight);
  for (size_t i = 0; i < strokes.size(); ++i) {
    SplitStroke(store, strokes[i], bandHeight);
    if (consume && (i + 1) % kReleaseStride == 0) {
      ReleasePages(strokes.data(), strokes.data() + i + 1);
    }
  }
}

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
    const bool parallel = strokes.size() >= kStrokesForTwoCores;
    const std::vector<PieceCounts> counts =
        CountPieces(strokes, bands.size(), bandHeight, parallel);
    for (size_t b = 0; b < bands.size(); ++b) bands[b].Reserve(counts[b].packed, counts[b].exact);
    StorePieces(bands, strokes, bandHeight, consume);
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
