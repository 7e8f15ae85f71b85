#pragma once
// A rotated rectangle's corners as `to_ring` computes them (float offsets added to the float
// centre, truncated toward zero), kept in double instead of being narrowed to 32 bits: a
// rectangle whose corners leave the integer range (near the limits, or of a size beyond 2^31)
// still takes part in the widened algorithms and the containment rules. Counter-clockwise, as
// `to_ring`. A corner that is not a number (a non-finite angle) is refused as `to_ring` refuses
// it, with boost::numeric::bad_numeric_cast.

#include "meridex/geometry/shapes.h"

namespace meridex {
namespace geometry {
namespace detail {

struct WideCorners {
  double x[4];
  double y[4];
  // Whether `to_ring` can hold them.
  bool fit_int() const {
    for (int i = 0; i < 4; ++i) {
      if (!(x[i] >= -2147483647.0 && x[i] <= 2147483647.0 && y[i] >= -2147483647.0 && y[i] <= 2147483647.0)) {
        return false;
      }
    }
    return true;
  }
};
WideCorners wide_corners(const RotateRect2i& rect);

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
