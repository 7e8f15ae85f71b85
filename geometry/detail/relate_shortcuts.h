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

// One pass over an areal geometry's edges: whether any edge comes inside the fence, and the
// areal's own box. `usable` drops for a ring of fewer than three points or a coordinate that is
// not finite.
template <typename Coord>
struct EdgeScan {
  Fence fence;
  Bounds<Coord> box;
  bool started = false;
  bool meets = false;
  bool usable = true;
};

template <typename Point, typename Coord>
void scan(const std::vector<Point>& ring, EdgeScan<Coord>& s) {
  if (ring.size() < 3) {
    s.usable = false;
    return;
  }
  if (!s.started) {
    s.box = {ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    s.started = true;
  }
  const Fence f = s.fence;
  Bounds<Coord> box = s.box;
  bool meets = false;
  bool all_finite = true;
  const Point* previous = &ring.back();
  for (const Point& q : ring) {
    const Point& p = *previous;
    const double px = p.x, py = p.y, qx = q.x, qy = q.y;
    const bool apart = (px < f.xmin && qx < f.xmin) || (px > f.xmax && qx > f.xmax) ||
                       (py < f.ymin && qy < f.ymin) || (py > f.ymax && qy > f.ymax);
    meets |= !apart;
    all_finite &= finite(q.x) && finite(q.y);
    box.xmin = std::min(box.xmin, q.x);
    box.xmax = std::max(box.xmax, q.x);
    box.ymin = std::min(box.ymin, q.y);
    box.ymax = std::max(box.ymax, q.y);
    previous = &q;
  }
  s.box = box;
  s.meets |= meets;
  s.usable &= all_finite;
}

template <typename Polygon, typename Coord>
void scan_polygon(const Polygon& polygon, EdgeScan<Coord>& s) {
  scan(polygon.outer, s);
  for (const auto& inner : polygon.inners) scan(inner, s);
}
template <typename Coord>
void scan(const Polygon2f& polygon, EdgeScan<Coord>& s) {
  scan_polygon(polygon, s);
}
template <typename Coord>
void scan(const Polygon2i& polygon, EdgeScan<Coord>& s) {
  scan_polygon(polygon, s);
}
template <typename Coord>
void scan(const MultiPolygon2f& polygons, EdgeScan<Coord>& s) {
  if (polygons.empty()) s.usable = false;
  for (const Polygon2f& polygon : polygons) scan_polygon(polygon, s);
}

// Where a line string lies against an areal geometry: in one face, inside or outside; reaching
// outside the areal's box (so not covered by it); or neither known (left to the relate).
enum class Face { kInside, kOutside, kOutsideBox, kUnknown };

template <typename Point, typename Areal>
Face line_face(const std::vector<Point>& line, const Areal& areal) {
  using Coord = decltype(line[0].x);
  if (line.size() < 2) return Face::kUnknown;
  Bounds<Coord> b;
  if (!line_bounds(line, b)) return Face::kUnknown;
  EdgeScan<Coord> s;
  s.fence = fence(b);
  scan(areal, s);
  if (!s.usable) return Face::kUnknown;
  if (!s.meets) {
    // The relate counts a first point on the boundary (impossible here) as outside, like Boost.
    return point_in_areal(line[0], areal) > 0 ? Face::kInside : Face::kOutside;
  }
  const Bounds<Coord>& a = s.box;
  if (before(b.xmin, a.xmin) || before(b.ymin, a.ymin) || before(a.xmax, b.xmax) || before(a.ymax, b.ymax)) {
    return Face::kOutsideBox;
  }
  return Face::kUnknown;
}

// The pairs the shortcuts cover; every other pair goes to the relate.
template <typename A, typename B>
Face relate_face(const A&, const B&) {
  return Face::kUnknown;
}
inline Face relate_face(const LineString2f& a, const Ring2f& b) { return line_face(a, b); }
inline Face relate_face(const LineString2f& a, const Polygon2f& b) { return line_face(a, b); }
inline Face relate_face(const LineString2f& a, const MultiPolygon2f& b) { return line_face(a, b); }
inline Face relate_face(const LineString2i& a, const Ring2i& b) { return line_face(a, b); }
inline Face relate_face(const LineString2i& a, const Polygon2i& b) { return line_face(a, b); }

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
