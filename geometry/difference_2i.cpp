// Difference (first minus second) of two areal 2i geometries through Boost.Geometry's overlay.
// Boxes take part as boxes, except that two boxes are both turned into rings.

#define MERIDEX_OVERLAY_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DIFFERENCE_2I(X) \
  X(Polygon2i, Polygon2i) X(Polygon2i, Rect2i) X(Polygon2i, Ring2i) X(Polygon2i, RotateRect2i)     \
  X(Rect2i, Polygon2i) X(Rect2i, Ring2i) X(Rect2i, RotateRect2i) X(Ring2i, Ring2i)                \
  X(Ring2i, Polygon2i) X(Ring2i, Rect2i) X(Ring2i, RotateRect2i) X(RotateRect2i, RotateRect2i)    \
  X(RotateRect2i, Polygon2i) X(RotateRect2i, Rect2i) X(RotateRect2i, Ring2i)

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(difference, MultiPolygon2i, A, B)
MERIDEX_DIFFERENCE_2I(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

void difference(const Rect2i& a, const Rect2i& b, MultiPolygon2i& out) {
  support::check_input(a);
  support::check_input(b);
  support::overlay_append(a.to_ring(), b.to_ring(), out, support::Overlay());
}

}  // namespace geometry
}  // namespace meridex
