#pragma once
// `intersects`: the two geometries share at least one point. Every overload answers the negation
// of `disjoint` (disjoint.h) on the same arguments in the same order; the integer multi-polygons,
// which have no `disjoint`, are answered through their float copies.

#include "meridex/geometry/disjoint.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DECLARE_INTERSECTS(A, B) bool intersects(const A& a, const B& b);

MERIDEX_CIRCLE_PAIRS(MERIDEX_DECLARE_INTERSECTS, 2f)
MERIDEX_CIRCLE_PAIRS(MERIDEX_DECLARE_INTERSECTS, 2i)
bool intersects(const Ellipse2f& ellipse, const Line2f& line);
bool intersects(const Line2f& line, const Ellipse2f& ellipse);
bool intersects(const Line2f& a, const Line2f& b);
MERIDEX_BOOST_PAIRS(MERIDEX_DECLARE_INTERSECTS, 2f)
MERIDEX_BOOST_PAIRS(MERIDEX_DECLARE_INTERSECTS, 2i)
MERIDEX_MULTI_POLYGON_AREAL_PAIRS(MERIDEX_DECLARE_INTERSECTS)
bool intersects(const MultiPolygon2i& a, const MultiPolygon2i& b);

}  // namespace geometry
}  // namespace meridex
