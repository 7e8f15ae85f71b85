// Intersection of two areal float geometries (polygons, rings, multi-polygons, rotated
// rectangles) through Boost.Geometry's overlay.

#define MERIDEX_OVERLAY_INTERSECTION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_AREAL_INTERSECTION_2F(X)                                          \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f) \
  X(Polygon2f, Polygon2f) X(Polygon2f, MultiPolygon2f) X(Polygon2f, Ring2f)               \
  X(Polygon2f, RotateRect2f) X(Ring2f, Ring2f) X(Ring2f, MultiPolygon2f)                  \
  X(Ring2f, Polygon2f) X(Ring2f, RotateRect2f) X(RotateRect2f, RotateRect2f)              \
  X(RotateRect2f, Polygon2f) X(RotateRect2f, Ring2f)

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(intersection, MultiPolygon2f, A, B)
MERIDEX_AREAL_INTERSECTION_2F(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
