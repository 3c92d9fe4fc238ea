#pragma once
// Synthetic pattern markers for tests and benchmarks: garment pieces nested on a roll
// the way a CAD program lays them out, written as the HP-GL a CAD program sends to a
// marker plotter. The output depends only on the options, byte for byte, so figures
// measured on it can be compared between machines and builds.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace jetdesk {

// What to generate.
struct MarkerOptions {
  double widthM = 1.8;    // roll width, across the carriage (X), metres
  double lengthM = 20.0;  // marker length, along the paper feed (Y), metres
  uint64_t seed = 1;      // picks sizes, shapes and layout; equal seeds give equal bytes
};

// Smallest and largest accepted width or length, metres (the title needs 0.3 m).
inline constexpr double kMarkerMinSideM = 0.3;
inline constexpr double kMarkerMaxWidthM = 10.0;
inline constexpr double kMarkerMaxLengthM = 1000.0;

// Everything drawn lies in X 0..width and Y 0..length (plot units, 40 per mm): a frame
// around the roll, a title line, then pieces, each with its cut line, a dashed sew line,
// notches, a grainline, drill holes and rotated labels (piece names in GB18030).

// Replaces `out` with the marker. Returns false, leaving `out` empty, when a side lies
// outside the accepted range.
bool WriteMarker(const MarkerOptions& options, std::string& out);

// Writes the marker to `out`. Returns false when a side lies outside the accepted range
// (nothing written) or the stream fails.
bool WriteMarker(const MarkerOptions& options, std::ostream& out);

}  // namespace jetdesk
