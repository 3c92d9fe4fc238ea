#include "raster/BandLists.h"

#include <algorithm>
#include <array>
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
  const std::vector<PieceCounts>& Counts() const { return counts_; }

 private:
  std::vector<PieceCounts> counts_;  // pieces per band
  int32_t bandHeight_;               // plot units
};

// Stores pieces at their bands' cursors, in room made before, and moves each cursor past
// the pieces it stored.
class PieceStore {
 public:
  PieceStore(BandLists& bands, std::vector<BandStrokes::Cursor>& cursors, int32_t bandHeight)
      : bands_(bands), cursors_(cursors), bandHeight_(bandHeight) {}

  void Append(int64_t band, const PlotSegment& piece) {
    if (band >= 0 && band < EndBand()) {
      const auto b = static_cast<size_t>(band);
      bands_[b].Put(cursors_[b], InBand(piece, band, bandHeight_));
    }
  }
  // Bands past this one take no pieces.
  int64_t EndBand() const { return static_cast<int64_t>(bands_.size()); }

 private:
  BandLists& bands_;                           // the lists being filled
  std::vector<BandStrokes::Cursor>& cursors_;  // where each band's next pieces go
  int32_t bandHeight_;                         // plot units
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

// The strokes cut in two halves, one per core: the first half's strokes, then the
// second's.
struct StrokeHalves {
  const SegmentList& strokes;  // every stroke
  size_t middle;               // first stroke of the second half (strokes.size(): one half)

  size_t From(int half) const { return half == 0 ? 0 : middle; }
  size_t To(int half) const { return half == 0 ? middle : strokes.size(); }
  bool Parallel() const { return middle < strokes.size(); }
};

// Pieces per band of each half's strokes.
std::array<std::vector<PieceCounts>, 2> CountPieces(const StrokeHalves& halves, size_t bandCount,
                                                    int32_t bandHeight) {
  PieceCounter counters[2] = {PieceCounter(bandCount, bandHeight),
                              PieceCounter(bandCount, bandHeight)};
  RunBothHalves(halves.Parallel(), [&](int half) {
    for (size_t i = halves.From(half); i < halves.To(half); ++i) {
      SplitStroke(counters[half], halves.strokes[i], bandHeight);
    }
  });
  return {counters[0].Counts(), counters[1].Counts()};
}

// Makes each band the room for the pieces counted, and returns where each half's pieces
// go: the first half's from the room's start, the second's right after them.
std::array<std::vector<BandStrokes::Cursor>, 2> MakeRoom(
    BandLists& bands, const std::array<std::vector<PieceCounts>, 2>& counts) {
  std::array<std::vector<BandStrokes::Cursor>, 2> cursors;
  for (auto& list : cursors) list.resize(bands.size());
  for (size_t b = 0; b < bands.size(); ++b) {
    const PieceCounts& first = counts[0][b];
    const PieceCounts& second = counts[1][b];
    cursors[0][b] = bands[b].AddRoom(first.packed + second.packed, first.exact + second.exact);
    cursors[1][b] = {cursors[0][b].packed + first.packed, cursors[0][b].exact + first.exact};
  }
  return cursors;
}

// Stores every piece, both halves at once into their own stretches of each band's room,
// so that every band holds its pieces in stroke order; each half's cursors end past the
// last piece it stored. With `consume`, each half hands back the pages of its strokes
// already stored as it goes, so the strokes and their pieces are hardly ever held both at
// once.
void StorePieces(BandLists& bands, const StrokeHalves& halves,
                 std::array<std::vector<BandStrokes::Cursor>, 2>& cursors, int32_t bandHeight,
                 bool consume) {
  RunBothHalves(halves.Parallel(), [&](int half) {
    PieceStore store(bands, cursors[static_cast<size_t>(half)], bandHeight);
    const size_t from = halves.From(half);
    const SegmentList& strokes = halves.strokes;
    for (size_t i = from; i < halves.To(half); ++i) {
      SplitStroke(store, strokes[i], bandHeight);
      if (consume && (i + 1 - from) % kReleaseStride == 0) {
        ReleasePages(strokes.data() + from, strokes.data() + i + 1);
      }
    }
  });
}

// True when each half stored exactly what was counted for it: in every band the first
// half's cursor ends where the second half's stretch begins, and the second's at the end
// of the room. Anything else would leave one half's pieces overwritten by the other's or
// room never written, which would print as wrong paper.
bool StretchesMeet(const BandLists& bands, const std::vector<BandStrokes::Cursor>& secondStarts,
                   const std::array<std::vector<BandStrokes::Cursor>, 2>& ends) {
  for (size_t b = 0; b < bands.size(); ++b) {
    if (ends[0][b] != secondStarts[b] || ends[1][b] != bands[b].End()) return false;
  }
  return true;
}

// Leaves every list empty: room made for pieces never stored must not pass for pieces.
void DropAllPieces(BandLists& bands) {
  for (BandStrokes& band : bands) band = BandStrokes();
}

// Cuts every stroke into the bands: a counting pass, then the storing pass, each on two
// cores for a large drawing. With `consume`, the pages of strokes already stored are
// handed back as it goes.
bool Split(BandLists& bands, const SegmentList& strokes, int32_t bandHeight, UserPrompt& prompt,
           bool consume) {
  // A band height of 0 would divide by zero; a negative one cannot come from any
  // cartridge count and would put every piece into a band that does not exist.
  if (bandHeight <= 0) {
    prompt.ShowMessage(kBadBandHeight);
    return false;
  }
  const StrokeHalves halves{
      strokes, strokes.size() >= kStrokesForTwoCores ? strokes.size() / 2 : strokes.size()};
  try {
    const auto counts = CountPieces(halves, bands.size(), bandHeight);
    auto cursors = MakeRoom(bands, counts);
    const std::vector<BandStrokes::Cursor> secondStarts = cursors[1];
    StorePieces(bands, halves, cursors, bandHeight, consume);
    if (!StretchesMeet(bands, secondStarts, cursors)) {
      DropAllPieces(bands);
      return false;
    }
  } catch (const std::bad_alloc&) {
    DropAllPieces(bands);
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
