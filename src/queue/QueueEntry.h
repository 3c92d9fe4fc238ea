#pragma once
// One entry of the print queue, as numbers: its status, copies, size and start position.
// The texts of the queue's columns are made from it only where they are shown
// (EntryTexts), so that no decision of the queue depends on a text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/PrintConfig.h"
#include "raster/JobGeometry.h"

namespace jetdesk {

// Where an entry stands.
enum class EntryStatus : uint8_t {
  kWaiting,   // will be printed
  kPrinting,  // printing now
  kHeld,      // will not be printed
};

// A drawing's size as the size column shows it: metres, divided by the scale corrections.
struct MeasuredSize {
  double widthM = 0;   // across the roll, metres
  double lengthM = 0;  // along the paper, metres
  bool operator==(const MeasuredSize&) const = default;
};

struct QueueEntry {
  EntryStatus status = EntryStatus::kWaiting;  // where it stands
  std::string path;                            // full path of the plot file; identifies it
  int copies = 1;                              // copies still to print
  std::optional<MeasuredSize> size;            // none until it is measured
  std::optional<float> startCm;  // where printing starts, centimetres, as the remark shows it
                                 // (ShownStartCm); none: from the beginning
  std::optional<int64_t> printedBeforeMs;  // the same content last printed completely then
                                           // (ms since the epoch): the row's tool tip says so

  // A new entry for `path` with `status`, one copy, not measured, no start position.
  static QueueEntry New(EntryStatus status, std::string path);
  bool operator==(const QueueEntry&) const = default;
};

// The size column's numbers for a drawing of `geometry` printed with `config`.
MeasuredSize SizeOf(const JobGeometry& geometry, const PrintConfig& config);

// `startCm` as the remark shows it, to the hundredth of a centimetre: a job prints from
// the position the operator reads in its row.
float ShownStartCm(float startCm);
// The start position worth keeping for `startCm`: none at or below a ten-thousandth of a
// centimetre, else ShownStartCm.
std::optional<float> StartWorthKeeping(float startCm);

// The centimetres typed into the position dialog: a decimal number at the start of the
// text (at most 259 characters are read); 0 when it does not begin with a number.
float PositionFromText(std::string_view text);

}  // namespace jetdesk
