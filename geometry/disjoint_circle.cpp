// The library's own disjointness rules: every pair with a circle, the ellipse against a line and
// two lines. Circles, ellipses and infinite lines are not registered with Boost.Geometry.

#include <cmath>
#include <cstddef>

#include <boost/geometry/algorithms/within.hpp>

#include "detail/widen.h"
#include "disjoint_circle.h"
#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/disjoint.h"
#include "meridex/geometry/intersects.h"
#include "meridex/geometry/within.h"

namespace meridex {
namespace geometry {
namespace detail {

namespace {

inline Point2f as_float(const Point2f& p) { return p; }
inline Point2f as_float(const Point2i& p) { return Point2f(static_cast<float>(p.x), static_cast<float>(p.y)); }

// Whether the centre projects strictly between the two ends: (p2 - p1).(c - p1) > 0 and
// (p1 - p2).(c - p2) > 0.
inline bool projects_between(const Point2f& p1, const Point2f& p2, const Point2f& c) {
  const float d1 = (p2.x - p1.x) * (c.x - p1.x) + (p2.y - p1.y) * (c.y - p1.y);
  const float d2 = (p1.x - p2.x) * (c.x - p2.x) + (p1.y - p2.y) * (c.y - p2.y);
  return d1 > 0.0f && d2 > 0.0f;
}

inline bool projects_between(const Point2i& p1, const Point2i& p2, const Point2i& c) {
  const auto dot = [](const Point2i& from, const Point2i& to, const Point2i& centre) {
    const int64_t ex = static_cast<int64_t>(to.x) - from.x;
    const int64_t ey = static_cast<int64_t>(to.y) - from.y;
    const int64_t cx = static_cast<int64_t>(centre.x) - from.x;
    const int64_t cy = static_cast<int64_t>(centre.y) - from.y;
    return static_cast<WideInt>(ex) * cx + static_cast<WideInt>(ey) * cy;
  };
  return dot(p1, p2, c) > 0 && dot(p2, p1, c) > 0;
}

template <typename Circle>
bool segment_circle_disjoint(const typename Circle::Point& p1, const typename Circle::Point& p2,
                             const Circle& circle, int flags) {
  const float q1 = circle_excess(p1, circle);
  const float q2 = circle_excess(p2, circle);
  if (q1 < -kEpsilon && q2 < -kEpsilon) return (flags & kInsideCountsDisjoint) != 0;
  const bool covered1 = q1 < kEpsilon;
  const bool covered2 = q2 < kEpsilon;
  if (covered1 != covered2) return false;
  if (covered1) {
    // Both ends lie in the closed disk and at least one on its boundary, so the whole segment
    // lies in the disk: it meets the circle, but does not pass through its boundary.
    return (flags & kTangentCountsDisjoint) != 0;
  }

  // Both ends outside: the segment meets the circle when its line comes closer than the radius
  // and the centre projects between the ends. f is (squared distance of the centre from the
  // line - r^2) scaled by the squared length of the line's normal.
  const Line2f line(as_float(p1), as_float(p2));
  const Point2f c = as_float(circle.center);
  const float g = line.a * c.x + line.b * c.y + line.c;
  const float f = g * g - (line.a * line.a + line.b * line.b) * (circle.radius * circle.radius);
  if (f > kEpsilon) return true;
  if ((flags & kTangentCountsDisjoint) != 0 && f > -kEpsilon) return true;
  return !projects_between(p1, p2, circle.center);
}

// A line string against a circle.
template <typename LineString, typename Circle>
bool line_string_circle_disjoint(const LineString& line, const Circle& circle) {
  if (line.empty()) return true;
  if (line.size() == 1) return outside(line.front(), circle);
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (!segment_circle_disjoint(line[i - 1], line[i], circle, 0)) return false;
  }
  return true;
}

// A ring against a circle: every edge, the closing one included, misses the disk, and the disk
// does not lie inside the ring.
template <typename Ring, typename Circle>
bool ring_circle_disjoint(const Ring& ring, const Circle& circle) {
  const std::size_t n = ring.size();
  if (n == 0) return true;
  for (std::size_t i = 1; i < n; ++i) {
    if (!segment_circle_disjoint(ring[i - 1], ring[i], circle, 0)) return false;
  }
  if (!segment_circle_disjoint(ring[n - 1], ring[0], circle, 0)) return false;
  if (!segment_circle_disjoint(ring[0], ring[0], circle, 0)) return false;
  // No edge meets the disk, so the disk lies wholly inside or wholly outside the ring, and its
  // centre tells which.
  return n < 3 || !boost::geometry::within(widen(circle.center), widen(ring));
}

template <typename Polygon, typename Circle>
bool polygon_circle_disjoint(const Polygon& polygon, const Circle& circle) {
  if (ring_circle_disjoint(polygon.outer, circle)) return true;
  for (const auto& inner : polygon.inners) {
    if (within(circle, inner)) return true;
  }
  return false;
}

template <typename Circle>
bool circle_circle_disjoint(const Circle& a, const Circle& b) {
  const double dx = static_cast<double>(a.center.x) - static_cast<double>(b.center.x);
  const double dy = static_cast<double>(a.center.y) - static_cast<double>(b.center.y);
  const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  return distance - (a.radius + b.radius) > kEpsilon;
}

}  // namespace

template <>
bool disjoint<Circle2f>(const Point2f& p1, const Point2f& p2, const Circle2f& circle, const int& flags) {
  return segment_circle_disjoint(p1, p2, circle, flags);
}

template <>
bool disjoint<Circle2i>(const Point2i& p1, const Point2i& p2, const Circle2i& circle, const int& flags) {
  return segment_circle_disjoint(p1, p2, circle, flags);
}

}  // namespace detail

// ---- Circles ----

#define MERIDEX_DEFINE_CIRCLE_RULES(F)                                                                  \
  bool disjoint(const Circle##F& a, const Circle##F& b) { return detail::circle_circle_disjoint(a, b); } \
  bool disjoint(const Circle##F& c, const Point##F& p) { return detail::outside(p, c); }                \
  bool disjoint(const Point##F& p, const Circle##F& c) { return detail::outside(p, c); }                \
  bool disjoint(const Circle##F& c, const LineString##F& l) { return detail::line_string_circle_disjoint(l, c); } \
  bool disjoint(const LineString##F& l, const Circle##F& c) { return detail::line_string_circle_disjoint(l, c); } \
  bool disjoint(const Circle##F& c, const Ring##F& r) { return detail::ring_circle_disjoint(r, c); }    \
  bool disjoint(const Ring##F& r, const Circle##F& c) { return detail::ring_circle_disjoint(r, c); }    \
  bool disjoint(const Circle##F& c, const Rect##F& r) { return detail::ring_circle_disjoint(r.to_ring(), c); } \
  bool disjoint(const Rect##F& r, const Circle##F& c) { return detail::ring_circle_disjoint(r.to_ring(), c); } \
  bool disjoint(const Circle##F& c, const RotateRect##F& r) {                                           \
    return detail::ring_circle_disjoint(r.to_ring(), c);                                                \
  }                                                                                                     \
  bool disjoint(const RotateRect##F& r, const Circle##F& c) {                                           \
    return detail::ring_circle_disjoint(r.to_ring(), c);                                                \
  }                                                                                                     \
  bool disjoint(const Circle##F& c, const Polygon##F& p) { return detail::polygon_circle_disjoint(p, c); } \
  bool disjoint(const Polygon##F& p, const Circle##F& c) { return detail::polygon_circle_disjoint(p, c); }

MERIDEX_DEFINE_CIRCLE_RULES(2f)
MERIDEX_DEFINE_CIRCLE_RULES(2i)
#undef MERIDEX_DEFINE_CIRCLE_RULES

// ---- Ellipse and line ----

bool disjoint(const Ellipse2f& ellipse, const Line2f& line) {
  // a = b = 0 describes no line at all.
  if (line.a == 0.0f && line.b == 0.0f) return true;

  // The ellipse is centre + u cos(t) + v sin(t); the line meets it where
  // alpha cos(t) + beta sin(t) + gamma = 0, solved for cos(t).
  const float cos_t = std::cos(ellipse.radian.radian);
  const float sin_t = std::sin(ellipse.radian.radian);
  const float ux = ellipse.axis.w * cos_t - 0.0f * sin_t;
  const float uy = ellipse.axis.w * sin_t + 0.0f * cos_t;
  const float vx = 0.0f * cos_t - ellipse.axis.h * sin_t;
  const float vy = 0.0f * sin_t + ellipse.axis.h * cos_t;
  const float alpha = line.a * ux + line.b * uy;
  const float beta = line.a * vx + line.b * vy;
  const float gamma = line.a * ellipse.center.x + line.b * ellipse.center.y + line.c;
  const float d = alpha * alpha + beta * beta;
  if (!(d > 0.0f)) {
    // The ellipse has no extent across the line (zero axes, or a flat ellipse parallel to the
    // line): it meets the line only when its centre lies on it.
    return !(std::fabs(gamma) < kEpsilon);
  }
  const float e = d - gamma * gamma;
  const float q = e * beta * beta;
  const auto on_ellipse = [](float t) { return !(t < -1.0f) && !(t > 1.0f); };
  if (q <= -kEpsilon) return true;
  if (std::fabs(q) < kEpsilon) return !on_ellipse(-alpha * gamma / d);
  const float s = std::sqrt(e);
  if (on_ellipse((s * beta - gamma * alpha) / d)) return false;
  return !on_ellipse((-alpha * gamma - s * beta) / d);
}

bool disjoint(const Line2f& line, const Ellipse2f& ellipse) { return disjoint(ellipse, line); }

bool disjoint(const Line2f& l1, const Line2f& l2) {
  // a = b = 0 describes no line at all.
  if ((l1.a == 0.0f && l1.b == 0.0f) || (l2.a == 0.0f && l2.b == 0.0f)) return true;
  const bool parallel = std::fabs(l1.a * l2.b - l2.a * l1.b) < kEpsilon;
  if (!parallel) return false;
  // Parallel lines are the same line when c is scaled like a and b; both coefficients are
  // compared, since either may be zero.
  const bool same = std::fabs(l2.a * l1.c - l1.a * l2.c) < kEpsilon && std::fabs(l2.b * l1.c - l1.b * l2.c) < kEpsilon;
  return !same;
}

// ---- intersects: the negation ----

#define MERIDEX_DEFINE_INTERSECTS(A, B) \
  bool intersects(const A& a, const B& b) { return !disjoint(a, b); }

MERIDEX_CIRCLE_PAIRS(MERIDEX_DEFINE_INTERSECTS, 2f)
MERIDEX_CIRCLE_PAIRS(MERIDEX_DEFINE_INTERSECTS, 2i)
MERIDEX_DEFINE_INTERSECTS(Ellipse2f, Line2f)
MERIDEX_DEFINE_INTERSECTS(Line2f, Ellipse2f)
MERIDEX_DEFINE_INTERSECTS(Line2f, Line2f)
#undef MERIDEX_DEFINE_INTERSECTS

// ---- is_empty ----

namespace {
template <typename Polygon>
bool polygon_is_empty(const Polygon& polygon) {
  if (!polygon.outer.empty()) return false;
  for (const auto& inner : polygon.inners) {
    if (!inner.empty()) return false;
  }
  return true;
}
template <typename MultiPolygon>
bool multi_polygon_is_empty(const MultiPolygon& polygons) {
  for (const auto& polygon : polygons) {
    if (!polygon_is_empty(polygon)) return false;
  }
  return true;
}
}  // namespace

bool is_empty(const LineString2f& geometry) { return geometry.empty(); }
bool is_empty(const LineString2i& geometry) { return geometry.empty(); }
bool is_empty(const MultiPoint2f& geometry) { return geometry.empty(); }
bool is_empty(const MultiPoint2i& geometry) { return geometry.empty(); }
bool is_empty(const Ring2f& geometry) { return geometry.empty(); }
bool is_empty(const Ring2i& geometry) { return geometry.empty(); }
bool is_empty(const Polygon2f& geometry) { return polygon_is_empty(geometry); }
bool is_empty(const Polygon2i& geometry) { return polygon_is_empty(geometry); }
bool is_empty(const MultiPolygon2f& geometry) { return multi_polygon_is_empty(geometry); }
bool is_empty(const MultiPolygon2i& geometry) { return multi_polygon_is_empty(geometry); }

}  // namespace geometry
}  // namespace meridex
