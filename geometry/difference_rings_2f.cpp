// Difference (first minus second) of two areal 2f geometries through Boost.Geometry's overlay:
// boxes, rings and rotated rectangles as first argument.
// Boxes take part as boxes, except that two boxes are both turned into rings.

#define MERIDEX_OVERLAY_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(difference, MultiPolygon2f, A, B)
MERIDEX_DIFFERENCE_OTHER_FIRST_PAIRS(MERIDEX_DEFINE, 2f)
#undef MERIDEX_DEFINE

void difference(const Rect2f& a, const Rect2f& b, MultiPolygon2f& out) {
  support::check_input(a);
  support::check_input(b);
  support::overlay_append(a.to_ring(), b.to_ring(), out, support::MERIDEX_OVERLAY_FUNCTOR());
}

}  // namespace geometry
}  // namespace meridex
