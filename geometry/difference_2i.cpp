// Difference (first minus second) of two areal 2i geometries through Boost.Geometry's overlay.
// Boxes take part as boxes, except that two boxes are both turned into rings.

#define MERIDEX_OVERLAY_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(difference, MultiPolygon2i, A, B)
MERIDEX_DIFFERENCE_POLYGON_FIRST_PAIRS(MERIDEX_DEFINE, 2i)
MERIDEX_DIFFERENCE_OTHER_FIRST_PAIRS(MERIDEX_DEFINE, 2i)
#undef MERIDEX_DEFINE

void difference(const Rect2i& a, const Rect2i& b, MultiPolygon2i& out) {
  support::check_operand(a);
  support::check_operand(b);
  support::overlay_append(a.to_ring(), b.to_ring(), out, support::MERIDEX_OVERLAY_FUNCTOR());
}

}  // namespace geometry
}  // namespace meridex
