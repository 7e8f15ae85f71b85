#pragma once
// Shortcuts for the relate predicates, exact tests that settle the plain cases without copies,
// sections or turn search; anything they cannot settle goes to Boost.Geometry's relate.
//
// One face: when no edge of the areal geometry has a bounding box meeting the line string's
// bounding box (boxes closed, and apart only beyond the tolerance of Boost's comparisons, so
// that Boost's segment intersection rules out every pair too), the line cannot meet the boundary:
// it lies wholly in one face, inside the areal or outside it, and the position of its first point
// tells which. That is what Boost.Geometry's relate concludes when it finds no turn, and it then
// classifies the first point the same way (point_in_areal.h), so the answers are Boost's without
// the copies, the sections and the turn search.
//
// Outside the box: a line string with a point outside the areal geometry's bounding box (beyond
// Boost's tolerance) is neither within nor covered by it: the relate finds that part of the line
// disjoint from every segment of the areal, so in its exterior.
//
// Both stand aside for anything unusual, leaving it to the relate: a line string of fewer than
// two points, an empty areal, a ring of fewer than three points, a coordinate that is not finite.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include <boost/geometry/util/math.hpp>

#include "point_in_areal.h"

namespace meridex {
namespace geometry {
namespace detail {

template <typename Coord>
struct Bounds {
  Coord xmin, ymin, xmax, ymax;
};

inline bool finite(float v) { return std::isfinite(v); }
inline bool finite(int) { return true; }

// `a` lies before `b` by more than the tolerance of Boost's comparisons in double, the test with
// which Boost's segment intersection rules out segments whose ranges are apart (for integers in
// double, plainly a < b). Coordinates apart by less can meet in Boost's eyes (near zero, the
// tolerance is absolute: two floats 1e-30 apart are equal to it), so they go to the relate.
template <typename Coord>
inline bool before(Coord a, Coord b) {
  return boost::geometry::math::smaller(static_cast<double>(a), static_cast<double>(b));
}

// A line string's box grown by four times that tolerance on every side: a coordinate outside it
// lies before (or after) the box in the sense above, whatever its magnitude, so the edges are
// tested with plain comparisons.
struct Fence {
  double xmin, ymin, xmax, ymax;
};
inline double tolerance(double v) { return 4 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(v)); }
template <typename Coord>
Fence fence(const Bounds<Coord>& b) {
  return {b.xmin - tolerance(b.xmin), b.ymin - tolerance(b.ymin), b.xmax + tolerance(b.xmax),
          b.ymax + tolerance(b.ymax)};
}

// The line string's box; false when a coordinate is not finite.
template <typename Point, typename Coord>
bool line_bounds(const std::vector<Point>& line, Bounds<Coord>& b) {
  b = {line[0].x, line[0].y, line[0].x, line[0].y};
  for (const Point& p : line) {
    if (!finite(p.x) || !finite(p.y)) return false;
    b.xmin = std::min(b.xmin, p.x);
    b.xmax = std::max(b.xmax, p.x);
    b.ymin = std::min(b.ymin, p.y);
    b.ymax = std::max(b.ymax, p.y);
  }
  return true;
}

// Every ring of an areal geometry, until `visit` returns false; false then.
template <typename Visit>
bool each_ring(const Ring2f& ring, Visit visit) {
  return visit(ring);
}
template <typename Visit>
bool each_ring(const Ring2i& ring, Visit visit) {
  return visit(ring);
}
template <typename Polygon, typename Visit>
bool each_polygon_ring(const Polygon& polygon, Visit visit) {
  if (!visit(polygon.outer)) return false;
  for (const auto& inner : polygon.inners) {
    if (!visit(inner)) return false;
  }
  return true;
}
template <typename Visit>
bool each_ring(const Polygon2f& polygon, Visit visit) {
  return each_polygon_ring(polygon, visit);
}
template <typename Visit>
bool each_ring(const Polygon2i& polygon, Visit visit) {
  return each_polygon_ring(polygon, visit);
}
template <typename Visit>
bool each_ring(const MultiPolygon2f& polygons, Visit visit) {
  for (const Polygon2f& polygon : polygons) {
    if (!each_polygon_ring(polygon, visit)) return false;
  }
  return true;
}
inline bool has_rings(const Ring2f&) { return true; }
inline bool has_rings(const Ring2i&) { return true; }
inline bool has_rings(const Polygon2f&) { return true; }
inline bool has_rings(const Polygon2i&) { return true; }
inline bool has_rings(const MultiPolygon2f& polygons) { return !polygons.empty(); }

// Whether an edge of the ring comes inside the fence; stops at the first one.
template <typename Point>
bool ring_meets(const std::vector<Point>& ring, const Fence& f) {
  const Point* previous = &ring.back();
  for (const Point& q : ring) {
    const Point& p = *previous;
    const double px = p.x, py = p.y, qx = q.x, qy = q.y;
    const bool apart = ((px < f.xmin) & (qx < f.xmin)) | ((px > f.xmax) & (qx > f.xmax)) |
                       ((py < f.ymin) & (qy < f.ymin)) | ((py > f.ymax) & (qy > f.ymax));
    if (!apart) return true;
    previous = &q;
  }
  return false;
}

// The line's box `b` reaches outside the areal's box: some side of `b` has no point of the areal
// on it, beyond it, or within four times Boost's tolerance short of it (the fence again, so that
// a side without such a point is apart in Boost's sense). Stops once every side has one; false
// for a coordinate that is not finite.
template <typename Coord, typename Areal>
bool reaches_outside(const Bounds<Coord>& b, const Areal& areal) {
  const double lx = b.xmin + tolerance(b.xmin), ly = b.ymin + tolerance(b.ymin);
  const double rx = b.xmax - tolerance(b.xmax), ry = b.ymax - tolerance(b.ymax);
  bool left = false, below = false, right = false, above = false, all_finite = true;
  each_ring(areal, [&](const auto& ring) {
    for (const auto& p : ring) {
      const double x = p.x, y = p.y;
      left |= x <= lx;
      below |= y <= ly;
      right |= x >= rx;
      above |= y >= ry;
      all_finite = all_finite && finite(p.x) && finite(p.y);
      if (left & below & right & above) return false;
    }
    return true;
  });
  return all_finite && !(left && below && right && above);
}

// Where a line string lies against an areal geometry: in one face, inside or outside; reaching
// outside the areal's box (so not covered by it); or neither known (left to the relate).
enum class Face { kInside, kOutside, kOutsideBox, kUnknown };

// `box_test` off: the one-face answer only (kOutsideBox is never returned).
template <typename Point, typename Areal>
Face line_face(const std::vector<Point>& line, const Areal& areal, bool box_test) {
  using Coord = decltype(line[0].x);
  if (line.size() < 2 || !has_rings(areal)) return Face::kUnknown;
  if (!each_ring(areal, [](const auto& ring) { return ring.size() >= 3; })) return Face::kUnknown;
  Bounds<Coord> b;
  if (!line_bounds(line, b)) return Face::kUnknown;
  const Fence f = fence(b);
  const bool meets = !each_ring(areal, [&](const auto& ring) { return !ring_meets(ring, f); });
  if (!meets) {
    const bool all_finite = each_ring(areal, [](const auto& ring) {
      for (const auto& p : ring) {
        if (!finite(p.x) || !finite(p.y)) return false;
      }
      return true;
    });
    if (!all_finite) return Face::kUnknown;
    // The relate counts a first point on the boundary (impossible here) as outside, like Boost.
    return point_in_areal(line[0], areal) > 0 ? Face::kInside : Face::kOutside;
  }
  return box_test && reaches_outside(b, areal) ? Face::kOutsideBox : Face::kUnknown;
}

// The pairs the shortcuts cover; every other pair goes to the relate.
template <typename A, typename B>
Face relate_face(const A&, const B&, bool = true) {
  return Face::kUnknown;
}
inline Face relate_face(const LineString2f& a, const Ring2f& b, bool box_test = true) {
  return line_face(a, b, box_test);
}
inline Face relate_face(const LineString2f& a, const Polygon2f& b, bool box_test = true) {
  return line_face(a, b, box_test);
}
inline Face relate_face(const LineString2f& a, const MultiPolygon2f& b, bool box_test = true) {
  return line_face(a, b, box_test);
}
inline Face relate_face(const LineString2i& a, const Ring2i& b, bool box_test = true) {
  return line_face(a, b, box_test);
}
inline Face relate_face(const LineString2i& a, const Polygon2i& b, bool box_test = true) {
  return line_face(a, b, box_test);
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
