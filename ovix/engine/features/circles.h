#pragma once
// Circles of point sets in double precision, answered in float: the one definition of the
// smallest enclosing circle and of the largest inscribed circle that the contour functions, the
// blob values and the regions share.

#include <vector>

#include "ovix/core/types.h"

namespace ovix {
namespace detail {

// The rings of a polygon: its outer boundary and its holes, each without a repeated closing point.
using PointRings = std::vector<std::vector<Point2d> >;

// The rings of a polygon (a geometry polygon: outer and inners), its outer boundary first.
template <class Polygon>
PointRings polygon_rings(const Polygon& poly) {
  PointRings rings;
  rings.reserve(poly.inners.size() + 1);
  auto add = [&rings](const auto& ring) {
    rings.emplace_back();
    rings.back().reserve(ring.size());
    for (const auto& p : ring) rings.back().push_back(Point2d(p.x, p.y));
  };
  add(poly.outer);
  for (const auto& inner : poly.inners) add(inner);
  return rings;
}

// The smallest circle that holds every point (its float radius widened until it does); false for
// no point or a point that is not finite.
bool enclose(const std::vector<Point2d>& p, float& cx, float& cy, float& r);

// The largest circle inside the rings (even-odd: a point is inside when it lies inside an odd
// number of them), its float radius never beyond them; false for fewer than three points, no
// area, or a point that is not finite.
bool inscribe(const PointRings& rings, float& cx, float& cy, float& r);

}  // namespace detail
}  // namespace ovix
