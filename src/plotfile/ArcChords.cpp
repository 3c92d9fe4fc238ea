/*
 * Limits a requested chord angle, counts equal chords for an arc's sweep, and gives an angle's
 * cosine and sine, exact at quarter turns.
 */
#include "plotfile/ArcChords.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace jetdesk {

double ChordDegrees(double requested) {
  if (std::isnan(requested)) return kDefaultChordDegrees;
  return std::clamp(std::fabs(requested), kMinChordDegrees, kMaxChordDegrees);
}

int ChordCount(double sweepDegrees, double chordDegrees) {
  // A sweep a hair above a whole number of chords (decimal angles) takes no extra chord.
  constexpr double kSlack = 1e-9;
  const double sweep = std::min(std::fabs(sweepDegrees), kMaxSweepDegrees);
  // E.g. 90.0000000001° at 5° gives 18.00000000002; minus kSlack it ceils to 18, not 19.
  const double chords = std::ceil(sweep / chordDegrees - kSlack);
  return std::max(1, static_cast<int>(chords));
}

Rotation RotationOf(double degrees) {
  const double turns = degrees / 90.0;
  // The 1e9 bound keeps the cast to long in range.
  if (std::isfinite(turns) && turns == std::trunc(turns) && std::fabs(turns) < 1e9) {
    // Negative turns wrap forward: -90° gives -1 % 4 = -1, then (-1 + 4) % 4 = 3, so {0, -1}.
    const long quarter = ((static_cast<long>(turns) % 4) + 4) % 4;
    constexpr Rotation kQuarters[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    return kQuarters[quarter];
  }
  const double radians = degrees * std::numbers::pi / 180.0;
  return {std::cos(radians), std::sin(radians)};
}

}  // namespace jetdesk
