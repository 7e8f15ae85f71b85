// Intersection of two areal integer geometries through Boost.Geometry's overlay, on widened
// copies (detail/widen.h).

#define MERIDEX_OVERLAY_INTERSECTION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(intersection, MultiPolygon2i, A, B)
MERIDEX_INTERSECTION_AREAL_PAIRS(MERIDEX_DEFINE, 2i)
#undef MERIDEX_DEFINE

// Two integer multi-polygons: the result replaces the output's former contents (the one areal
// intersection that does not append).
void intersection(const MultiPolygon2i& a, const MultiPolygon2i& b, MultiPolygon2i& out) {
  MultiPolygon2i result = support::overlay_return<MultiPolygon2i>(a, b, support::MERIDEX_OVERLAY_FUNCTOR());
  out.swap(result);
}

}  // namespace geometry
}  // namespace meridex
