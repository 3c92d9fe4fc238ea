#pragma once
// Circles and arcs are drawn as chords: how many, and where their ends lie.

namespace jetdesk {

// Angle each chord spans when a file does not say, degrees.
inline constexpr double kDefaultChordDegrees = 5.0;
// Narrowest and widest chord angle plotters accept, degrees.
inline constexpr double kMinChordDegrees = 0.5;
inline constexpr double kMaxChordDegrees = 180.0;
// Largest sweep of one arc, degrees (a whole turn).
inline constexpr double kMaxSweepDegrees = 360.0;

// The chord angle a file asked for (its magnitude), limited to the accepted range; not a
// number gives the default.
double ChordDegrees(double requested);

// Number of equal chords for an arc of `sweepDegrees` (either sign) with chords of at most
// `chordDegrees` (from ChordDegrees); at least one.
int ChordCount(double sweepDegrees, double chordDegrees);

// Cosine and sine of an angle in degrees.
struct Rotation {
  double cos;  // cosine
  double sin;  // sine
};

// Exact at whole multiples of 90 degrees, so that quarter arcs end exactly on the axes.
Rotation RotationOf(double degrees);

}  // namespace jetdesk
