#pragma once
// A shortcut for the relate predicates of a line string against a ring, polygon or multi-polygon.
//
// When no edge of the areal geometry has a bounding box meeting the line string's bounding box
// (boxes closed, so touching boxes do not count as apart), the line cannot meet the boundary:
// it lies wholly in one face, inside the areal or outside it, and the position of its first point
// tells which. That is what Boost.Geometry's relate concludes when it finds no turn, and it then
// classifies the first point the same way (point_in_areal.h), so the answers are Boost's without
// the copies, the sections and the turn search.
//
// The shortcut stands aside (kMeets) for anything unusual, leaving it to the relate: a line string
// of fewer than two points, an empty areal, a ring of fewer than three points, a coordinate that
// is not finite.

#include <cmath>
#include <cstddef>
#include <vector>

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

// Every edge of the ring (the closing one included) keeps its box off `b`.
template <typename Point, typename Coord>
bool ring_clear_of(const std::vector<Point>& ring, const Bounds<Coord>& b) {
  if (ring.size() < 3) return false;
  const Point* previous = &ring.back();
  for (const Point& q : ring) {
    if (!finite(q.x) || !finite(q.y)) return false;
    const Point& p = *previous;
    const bool apart = (p.x < b.xmin && q.x < b.xmin) || (p.x > b.xmax && q.x > b.xmax) ||
                       (p.y < b.ymin && q.y < b.ymin) || (p.y > b.ymax && q.y > b.ymax);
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

// The pairs the relate predicates may shortcut; every other pair goes to the relate.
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
