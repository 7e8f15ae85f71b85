#pragma once
// Shortcuts for the relate predicates, exact tests that settle the plain cases without copies,
// sections or turn search; anything they cannot settle goes to Boost.Geometry's relate.
//
// One face: when no edge of the areal geometry has a bounding box meeting the line string's bounding box
// (boxes closed, so touching boxes do not count as apart), the line cannot meet the boundary:
// it lies wholly in one face, inside the areal or outside it, and the position of its first point
// tells which. That is what Boost.Geometry's relate concludes when it finds no turn, and it then
// classifies the first point the same way (point_in_areal.h), so the answers are Boost's without
// the copies, the sections and the turn search.
//
// Outside the box: a line string with a point outside the other geometry's bounding box is not
// covered by it (nor within it).
//
// Both stand aside for anything unusual, leaving it to the relate: a line string of fewer than
// two points, an empty areal, a ring of fewer than three points, a coordinate that is not finite.

#include <cmath>
#include <cstddef>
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

// The line string's box; false when a coordinate is not finite.
template <typename Point, typename Coord>
bool line_bounds(const std::vector<Point>& line, Bounds<Coord>& b) {
  b = {line[0].x, line[0].y, line[0].x, line[0].y};
  for (const Point& p : line) {
    if (!finite(p.x) || !finite(p.y)) return false;
    if (p.x < b.xmin) b.xmin = p.x;
    if (p.x > b.xmax) b.xmax = p.x;
    if (p.y < b.ymin) b.ymin = p.y;
    if (p.y > b.ymax) b.ymax = p.y;
  }
  return true;
}

// The box of a line string, ring, polygon or multi-polygon, grown by `b` when `grow` is set;
// false for an unusual geometry (see above).
template <typename Point, typename Coord>
bool grow_bounds(const std::vector<Point>& points, std::size_t least, Bounds<Coord>& b, bool& grow) {
  if (points.size() < least) return false;
  if (!grow) {
    b = {points[0].x, points[0].y, points[0].x, points[0].y};
    grow = true;
  }
  for (const Point& p : points) {
    if (!finite(p.x) || !finite(p.y)) return false;
    if (p.x < b.xmin) b.xmin = p.x;
    if (p.x > b.xmax) b.xmax = p.x;
    if (p.y < b.ymin) b.ymin = p.y;
    if (p.y > b.ymax) b.ymax = p.y;
  }
  return true;
}
template <typename Coord>
bool grow_bounds(const LineString2f& line, Bounds<Coord>& b, bool& grow) {
  return grow_bounds(line, 2, b, grow);
}
template <typename Coord>
bool grow_bounds(const LineString2i& line, Bounds<Coord>& b, bool& grow) {
  return grow_bounds(line, 2, b, grow);
}
template <typename Coord>
bool grow_bounds(const Ring2f& ring, Bounds<Coord>& b, bool& grow) {
  return grow_bounds(ring, 3, b, grow);
}
template <typename Coord>
bool grow_bounds(const Ring2i& ring, Bounds<Coord>& b, bool& grow) {
  return grow_bounds(ring, 3, b, grow);
}
template <typename Polygon, typename Coord>
bool grow_polygon_bounds(const Polygon& polygon, Bounds<Coord>& b, bool& grow) {
  if (!grow_bounds(polygon.outer, 3, b, grow)) return false;
  for (const auto& inner : polygon.inners) {
    if (!grow_bounds(inner, 3, b, grow)) return false;
  }
  return true;
}
template <typename Coord>
bool grow_bounds(const Polygon2f& polygon, Bounds<Coord>& b, bool& grow) {
  return grow_polygon_bounds(polygon, b, grow);
}
template <typename Coord>
bool grow_bounds(const Polygon2i& polygon, Bounds<Coord>& b, bool& grow) {
  return grow_polygon_bounds(polygon, b, grow);
}
template <typename Coord>
bool grow_bounds(const MultiPolygon2f& polygons, Bounds<Coord>& b, bool& grow) {
  if (polygons.empty()) return false;
  for (const Polygon2f& polygon : polygons) {
    if (!grow_polygon_bounds(polygon, b, grow)) return false;
  }
  return true;
}

// The line string `a` has a point outside the box of `b` (beyond Boost's tolerance), so that it
// is neither within nor covered by `b`. The relate finds that part of the line disjoint from
// every segment of `b`, and so in its exterior. Areal geometries go to the relate: with no turn,
// it judges them by their first point, which its tolerance may put on the boundary.
template <typename A, typename B>
bool outside_box(const A&, const B&) {
  return false;
}
template <typename Point, typename B>
bool line_outside_box(const std::vector<Point>& a, const B& b) {
  using Coord = decltype(a[0].x);
  Bounds<Coord> ba, bb;
  bool grow_a = false, grow_b = false;
  if (!grow_bounds(a, 2, ba, grow_a) || !grow_bounds(b, bb, grow_b)) return false;
  return before(ba.xmin, bb.xmin) || before(ba.ymin, bb.ymin) || before(bb.xmax, ba.xmax) || before(bb.ymax, ba.ymax);
}
template <typename B>
bool outside_box(const LineString2f& a, const B& b) {
  return line_outside_box(a, b);
}
template <typename B>
bool outside_box(const LineString2i& a, const B& b) {
  return line_outside_box(a, b);
}

// Every edge of the ring (the closing one included) keeps its box off `b`.
template <typename Point, typename Coord>
bool ring_clear_of(const std::vector<Point>& ring, const Bounds<Coord>& b) {
  if (ring.size() < 3) return false;
  const Point* previous = &ring.back();
  for (const Point& q : ring) {
    if (!finite(q.x) || !finite(q.y)) return false;
    const Point& p = *previous;
    const bool apart = (before(p.x, b.xmin) && before(q.x, b.xmin)) || (before(b.xmax, p.x) && before(b.xmax, q.x)) ||
                       (before(p.y, b.ymin) && before(q.y, b.ymin)) || (before(b.ymax, p.y) && before(b.ymax, q.y));
    if (!apart) return false;
    previous = &q;
  }
  return true;
}

template <typename Polygon, typename Coord>
bool polygon_clear_of(const Polygon& polygon, const Bounds<Coord>& b) {
  if (!ring_clear_of(polygon.outer, b)) return false;
  for (const auto& inner : polygon.inners) {
    if (!ring_clear_of(inner, b)) return false;
  }
  return true;
}

template <typename Coord>
bool clear_of(const Ring2f& ring, const Bounds<Coord>& b) {
  return ring_clear_of(ring, b);
}
template <typename Coord>
bool clear_of(const Ring2i& ring, const Bounds<Coord>& b) {
  return ring_clear_of(ring, b);
}
template <typename Coord>
bool clear_of(const Polygon2f& polygon, const Bounds<Coord>& b) {
  return polygon_clear_of(polygon, b);
}
template <typename Coord>
bool clear_of(const Polygon2i& polygon, const Bounds<Coord>& b) {
  return polygon_clear_of(polygon, b);
}
template <typename Coord>
bool clear_of(const MultiPolygon2f& polygons, const Bounds<Coord>& b) {
  if (polygons.empty()) return false;
  for (const Polygon2f& polygon : polygons) {
    if (!polygon_clear_of(polygon, b)) return false;
  }
  return true;
}

// Where a line string lies against an areal geometry, when it lies in one face.
enum class Face { kInside, kOutside, kMeets };

template <typename Point, typename Areal>
Face line_face(const std::vector<Point>& line, const Areal& areal) {
  if (line.size() < 2) return Face::kMeets;
  Bounds<decltype(line[0].x)> b;
  if (!line_bounds(line, b) || !clear_of(areal, b)) return Face::kMeets;
  // The relate counts a first point on the boundary (impossible here) as outside, like Boost.
  return point_in_areal(line[0], areal) > 0 ? Face::kInside : Face::kOutside;
}

// The pairs the one-face shortcut covers; every other pair goes to the relate.
template <typename A, typename B>
Face relate_face(const A&, const B&) {
  return Face::kMeets;
}
inline Face relate_face(const LineString2f& a, const Ring2f& b) { return line_face(a, b); }
inline Face relate_face(const LineString2f& a, const Polygon2f& b) { return line_face(a, b); }
inline Face relate_face(const LineString2f& a, const MultiPolygon2f& b) { return line_face(a, b); }
inline Face relate_face(const LineString2i& a, const Ring2i& b) { return line_face(a, b); }
inline Face relate_face(const LineString2i& a, const Polygon2i& b) { return line_face(a, b); }

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
