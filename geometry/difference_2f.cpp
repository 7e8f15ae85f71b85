// Difference (first minus second) of two areal 2f geometries through Boost.Geometry's overlay.
// Multi-polygons and polygons as first argument; boxes take part as boxes.

#define MERIDEX_OVERLAY_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DIFFERENCE_2F(X) \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f)          \
  X(Polygon2f, Polygon2f) X(Polygon2f, MultiPolygon2f) X(Polygon2f, Rect2f) X(Polygon2f, Ring2f)  \
  X(Polygon2f, RotateRect2f)

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(difference, MultiPolygon2f, A, B)
MERIDEX_DIFFERENCE_2F(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
