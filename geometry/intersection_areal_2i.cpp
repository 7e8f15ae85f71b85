// Intersection of two areal integer geometries. Polygon and ring pairs run Boost.Geometry's
// overlay in integer arithmetic; two multi-polygons go through the float overlay.

#define MERIDEX_OVERLAY_INTERSECTION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B) MERIDEX_DEFINE_OVERLAY_APPEND(intersection, MultiPolygon2i, A, B)
MERIDEX_INTERSECTION_AREAL_PAIRS(MERIDEX_DEFINE, 2i)
#undef MERIDEX_DEFINE

// Two integer multi-polygons are intersected in float and rounded back, and the result replaces
// the output's former contents (the one areal intersection that does not append).
void intersection(const MultiPolygon2i& a, const MultiPolygon2i& b, MultiPolygon2i& out) {
  const MultiPolygon2f fb(b);
  const MultiPolygon2f fa(a);
  MultiPolygon2f result;
  support::check_input(fa);
  support::check_input(fb);
  boost::geometry::intersection(fa, fb, result);
  MultiPolygon2i rounded = convert_to_int(result, kRoundToNearestInt);
  out.swap(rounded);
}

}  // namespace geometry
}  // namespace meridex
