// disjoint and intersects of a multi-polygon.

#include "disjoint_boost.h"

namespace meridex {
namespace geometry {

MERIDEX_MULTI_POLYGON_AREAL_PAIRS(MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS)
MERIDEX_MULTI_POLYGON_DISJOINT_ONLY_PAIRS(MERIDEX_DEFINE_BOOST_DISJOINT)

// There is no disjoint of two integer multi-polygons; they are compared as float copies.
bool intersects(const MultiPolygon2i& a, const MultiPolygon2i& b) {
  return intersects(MultiPolygon2f(a), MultiPolygon2f(b));
}

}  // namespace geometry
}  // namespace meridex
