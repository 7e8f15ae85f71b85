// Difference (first minus second) of two areal 2f geometries through Boost.Geometry's overlay:
// boxes, rings and rotated rectangles as first argument.
// Boxes take part as boxes, except that two boxes are both turned into rings.

#define MERIDEX_OVERLAY_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DIFFERENCE_2F(X) \
  X(Rect2f, Polygon2f) X(Rect2f, Ring2f) X(Rect2f, RotateRect2f)       \
  X(Ring2f, Ring2f) X(Ring2f, MultiPolygon2f) X(Ring2f, Polygon2f) X(Ring2f, Rect2f)              \
  X(Ring2f, RotateRect2f) X(RotateRect2f, RotateRect2f) X(RotateRect2f, Polygon2f)                \
  X(RotateRect2f, Rect2f) X(RotateRect2f, Ring2f)

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(difference, MultiPolygon2f, A, B)
MERIDEX_DIFFERENCE_2F(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

void difference(const Rect2f& a, const Rect2f& b, MultiPolygon2f& out) {
  support::check_input(a);
  support::check_input(b);
  support::overlay_append(a.to_ring(), b.to_ring(), out, support::Overlay());
}

}  // namespace geometry
}  // namespace meridex
