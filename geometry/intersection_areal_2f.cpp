// Intersection of two areal float geometries (polygons, rings, multi-polygons, rotated
// rectangles) through Boost.Geometry's overlay.

#define MERIDEX_OVERLAY_INTERSECTION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(intersection, MultiPolygon2f, A, B)
MERIDEX_INTERSECTION_AREAL_PAIRS(MERIDEX_DEFINE, 2f)
MERIDEX_OVERLAY_MULTI_POLYGON_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
