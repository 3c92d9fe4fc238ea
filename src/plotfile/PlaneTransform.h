#pragma once
// Affine maps of the plane: how a block's entities reach the paper through the inserts
// that place them.

#include <cmath>

#include "plotfile/ArcChords.h"

namespace jetdesk {

// x' = xx·x + xy·y + tx, y' = yx·x + yy·y + ty.
struct PlaneTransform {
  double xx = 1;  // X from X
  double xy = 0;  // X from Y
  double yx = 0;  // Y from X
  double yy = 1;  // Y from Y
  double tx = 0;  // X offset, target units
  double ty = 0;  // Y offset, target units
};

struct PlanePoint {
  double x = 0;  // X
  double y = 0;  // Y
};

inline PlanePoint Apply(const PlaneTransform& t, PlanePoint p) {
  return {t.xx * p.x + t.xy * p.y + t.tx, t.yx * p.x + t.yy * p.y + t.ty};
}

// `outer` after `inner`.
inline PlaneTransform Compose(const PlaneTransform& outer, const PlaneTransform& inner) {
  return {outer.xx * inner.xx + outer.xy * inner.yx,
          outer.xx * inner.xy + outer.xy * inner.yy,
          outer.yx * inner.xx + outer.yy * inner.yx,
          outer.yx * inner.xy + outer.yy * inner.yy,
          outer.xx * inner.tx + outer.xy * inner.ty + outer.tx,
          outer.yx * inner.tx + outer.yy * inner.ty + outer.ty};
}

inline PlaneTransform Translation(double dx, double dy) {
  return {1, 0, 0, 1, dx, dy};
}
inline PlaneTransform Scaling(double sx, double sy) {
  return {sx, 0, 0, sy, 0, 0};
}
// Counter-clockwise by `degrees`, exact at quarter turns.
inline PlaneTransform Turning(double degrees) {
  const Rotation r = RotationOf(degrees);
  return {r.cos, -r.sin, r.sin, r.cos, 0, 0};
}

}  // namespace jetdesk
