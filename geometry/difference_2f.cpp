// Difference (first minus second) of two areal 2f geometries through Boost.Geometry's overlay.
// Multi-polygons and polygons as first argument; boxes take part as boxes.

#define MERIDEX_OVERLAY_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(difference, MultiPolygon2f, A, B)
MERIDEX_DIFFERENCE_POLYGON_FIRST_PAIRS(MERIDEX_DEFINE, 2f)
MERIDEX_OVERLAY_MULTI_POLYGON_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
