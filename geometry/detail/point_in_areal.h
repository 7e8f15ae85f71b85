#pragma once
// Where a point lies against a ring, polygon or multi-polygon, without copying the areal: 1
// inside, 0 on the boundary, -1 outside, as Boost.Geometry's point_in_geometry answers.
//
// Both forms follow Boost's winding rule segment by segment (a point counts as inside when the
// winding number is not zero; a ring of fewer than three points has no inside; a point in a hole
// is outside; a multi-polygon takes the first polygon that has the point inside or on its
// boundary). The classification does not depend on the ring's orientation or on where its walk
// starts, so the library's open counter-clockwise rings are walked as they are.
//
// - Float: every coordinate is converted to double and each segment goes through Boost's own
//   cartesian winding strategy on double points. This is the arithmetic Boost performs on the
//   exact double copies of float geometries (exact_double.h), so the answers are the same.
// - Integer: exact. The x tests compare integers; the side of a point against a segment is the
//   sign of a cross product of coordinate differences, which fit in 33 bits, so each product
//   fits in 66 bits: computed in 128-bit integers it is exact over the whole 32-bit range, where
//   double rounds products beyond 2^53 (coordinates beyond about 2^26).
// Include only in .cpp files: it pulls in Boost.Geometry's winding strategy.

#include <cstdint>

#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/strategies/cartesian/point_in_poly_winding.hpp>

#include "meridex/geometry/boost_adapt.h"

namespace meridex {
namespace geometry {
namespace detail {

// ---- Float: Boost's winding strategy on double points ----

class FloatWinding {
 public:
  explicit FloatWinding(const Point2f& p) : p_(p.x, p.y) {}

  // False once the point is found on the segment: nothing can change the answer after that.
  bool add(const Point2f& s1, const Point2f& s2) {
    return Strategy::apply(p_, Point(s1.x, s1.y), Point(s2.x, s2.y), state_);
  }
  int result() const { return Strategy::result(state_); }

 private:
  using Point = boost::geometry::model::d2::point_xy<double>;
  using Strategy = boost::geometry::strategy::within::cartesian_winding<>;
  Point p_;
  Strategy::state_type state_;
};

// ---- Integer: the same walk with exact integer arithmetic ----

class IntWinding {
 public:
  explicit IntWinding(const Point2i& p) : p_(p) {}

  bool add(const Point2i& s1, const Point2i& s2) {
    const bool eq1 = s1.x == p_.x;
    const bool eq2 = s2.x == p_.x;
    if (eq1 && eq2) {
      // A vertical segment on the point's vertical: only the point lying on it matters.
      if ((s1.y <= p_.y && p_.y <= s2.y) || (s2.y <= p_.y && p_.y <= s1.y)) touches_ = true;
      return !touches_;
    }
    // Crossing of the point's vertical: +-1 where it passes through an end, +-2 in between.
    const int count = eq1 ? (s2.x > p_.x ? 1 : -1)
                      : eq2 ? (s1.x > p_.x ? -1 : 1)
                      : s1.x < p_.x && s2.x > p_.x ? 2
                      : s2.x < p_.x && s1.x > p_.x ? -2
                      : 0;
    if (count == 0) return true;
    int side;
    if (count == 1 || count == -1) {
      const Point2i& end = eq1 ? s1 : s2;
      side = p_.y == end.y ? 0 : p_.y < end.y ? -count : count;
    } else {
      side = cross_sign(s1, s2);
    }
    if (side == 0) {
      touches_ = true;
      count_ = 0;
      return false;
    }
    if (side * count > 0) count_ += count;
    return true;
  }
  int result() const { return touches_ ? 0 : count_ == 0 ? -1 : 1; }

 private:
  __extension__ typedef __int128 Wide;

  // The sign of (s2 - s1) x (p - s1).
  int cross_sign(const Point2i& s1, const Point2i& s2) const {
    const std::int64_t dx = static_cast<std::int64_t>(s2.x) - s1.x;
    const std::int64_t dy = static_cast<std::int64_t>(s2.y) - s1.y;
    const std::int64_t px = static_cast<std::int64_t>(p_.x) - s1.x;
    const std::int64_t py = static_cast<std::int64_t>(p_.y) - s1.y;
    const Wide c = static_cast<Wide>(dx) * py - static_cast<Wide>(dy) * px;
    return (c > 0) - (c < 0);
  }

  Point2i p_;
  int count_ = 0;
  bool touches_ = false;
};

template <typename Point>
struct WindingOf;
template <>
struct WindingOf<Point2f> {
  using type = FloatWinding;
};
template <>
struct WindingOf<Point2i> {
  using type = IntWinding;
};

// ---- Rings, polygons, multi-polygons ----

template <typename Point, typename Ring>
int point_in_ring(const Point& p, const Ring& ring) {
  if (ring.size() < 3) return -1;
  typename WindingOf<Point>::type winding(p);
  const Point* previous = &ring.back();
  for (const Point& q : ring) {
    if (!winding.add(*previous, q)) break;
    previous = &q;
  }
  return winding.result();
}

inline int point_in_areal(const Point2f& p, const Ring2f& ring) { return point_in_ring(p, ring); }
inline int point_in_areal(const Point2i& p, const Ring2i& ring) { return point_in_ring(p, ring); }

template <typename Point, typename Polygon>
int point_in_polygon(const Point& p, const Polygon& polygon) {
  const int code = point_in_ring(p, polygon.outer);
  if (code != 1) return code;
  for (const auto& inner : polygon.inners) {
    const int in_hole = point_in_ring(p, inner);
    if (in_hole != -1) return -in_hole;
  }
  return 1;
}
inline int point_in_areal(const Point2f& p, const Polygon2f& polygon) { return point_in_polygon(p, polygon); }
inline int point_in_areal(const Point2i& p, const Polygon2i& polygon) { return point_in_polygon(p, polygon); }

template <typename Point, typename MultiPolygon>
int point_in_multi_polygon(const Point& p, const MultiPolygon& polygons) {
  for (const auto& polygon : polygons) {
    const int code = point_in_polygon(p, polygon);
    if (code >= 0) return code;
  }
  return -1;
}
inline int point_in_areal(const Point2f& p, const MultiPolygon2f& polygons) {
  return point_in_multi_polygon(p, polygons);
}
inline int point_in_areal(const Point2i& p, const MultiPolygon2i& polygons) {
  return point_in_multi_polygon(p, polygons);
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
