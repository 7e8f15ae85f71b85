// `distance` with a circle or an infinite line: the library's own rules. A circle is measured
// from its centre (by the point rules of Boost.Geometry) less its radius; a line by the signed
// values a*x + b*y + c of the other geometry's vertices.

#include <algorithm>
#include <cmath>
#include <limits>

#include "detail/containment.h"
#include "meridex/geometry/distance.h"

namespace meridex {
namespace geometry {
namespace {

// ---- Circles ----

template <typename Circle>
float circle_circle(const Circle& a, const Circle& b) {
  const double dx = static_cast<double>(a.center.x) - static_cast<double>(b.center.x);
  const double dy = static_cast<double>(a.center.y) - static_cast<double>(b.center.y);
  const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  // 0 first: a NaN difference gives 0, and overlapping or nested circles never go negative.
  return std::max(0.0f, (d - a.radius) - b.radius);
}

template <typename Circle, typename Geometry>
float circle_other(const Circle& circle, const Geometry& other) {
  return std::max(0.0f, distance(circle.center, other) - circle.radius);
}

// ---- The infinite line ----

inline float side_value(const Line2f& line, const Point2f& p) { return (line.a * p.x + line.b * p.y) + line.c; }

inline float normal_length(const Line2f& line) { return std::sqrt(line.a * line.a + line.b * line.b); }

float line_point(const Line2f& line, const Point2f& p) { return std::fabs(side_value(line, p) / normal_length(line)); }

float line_segment(const Line2f& line, const Segment2f& segment) {
  const float d1 = side_value(line, segment.first);
  const float d2 = side_value(line, segment.second);
  const float side = d1 >= 0.0f ? 1.0f : -1.0f;
  if (side * d2 < 0.0f) return 0.0f;
  const float n = normal_length(line);
  return std::fmin(std::fabs(d1 / n), std::fabs(d2 / n));
}

// The nearest vertex, or 0 as soon as two vertices lie on opposite sides of the line. `nearest`
// carries the result over several point sets; an empty set leaves it unchanged.
template <typename Points>
float line_vertices(const Line2f& line, const Points& points, float nearest = std::numeric_limits<float>::max()) {
  const float n = normal_length(line);
  float side = 0.0f;
  for (const Point2f& p : points) {
    const float d = side_value(line, p);
    if (side == 0.0f) {
      side = d >= 0.0f ? 1.0f : -1.0f;
    } else if (d * side < 0.0f) {
      return 0.0f;
    }
    nearest = std::fmin(std::fabs(d / n), nearest);
  }
  return nearest;
}

inline const Ring2f& vertices(const Polygon2f& polygon) { return polygon.outer; }
inline const LineString2f& vertices(const LineString2f& line) { return line; }
inline const Ring2f& vertices(const Ring2f& ring) { return ring; }
inline detail::FourCorners<Point2f> vertices(const Rect2f& rect) { return detail::box_corners(rect); }
inline Ring2f vertices(const RotateRect2f& rect) { return rect.to_ring(); }

template <typename Geometry>
float line_geometry(const Line2f& line, const Geometry& g) {
  return line_vertices(line, vertices(g));
}

// Each polygon has a side of its own: a line passing between two polygons without touching
// either is at the distance of the nearer one, not 0.
float line_geometry(const Line2f& line, const MultiPolygon2f& polygons) {
  float nearest = std::numeric_limits<float>::max();
  for (const Polygon2f& polygon : polygons) {
    nearest = line_vertices(line, polygon.outer, nearest);
    if (nearest == 0.0f) break;
  }
  return nearest;
}

// Lines carry unnormalised coefficients (a line and its copy scaled by -2 are the same line), so
// both are brought to a unit normal of the same direction before they are compared.
float line_line(const Line2f& l1, const Line2f& l2) {
  const double n1 = std::sqrt(static_cast<double>(l1.a) * l1.a + static_cast<double>(l1.b) * l1.b);
  const double n2 = std::sqrt(static_cast<double>(l2.a) * l2.a + static_cast<double>(l2.b) * l2.b);
  const double a1 = l1.a / n1, b1 = l1.b / n1, c1 = l1.c / n1;
  double a2 = l2.a / n2, b2 = l2.b / n2, c2 = l2.c / n2;
  // Not parallel (or not a line at all, a = b = 0): the lines meet.
  if (!(std::fabs(a1 * b2 - a2 * b1) < static_cast<double>(kEpsilon))) return 0.0f;
  if (a1 * a2 + b1 * b2 < 0.0) {
    a2 = -a2;
    b2 = -b2;
    c2 = -c2;
  }
  return static_cast<float>(std::fabs(c1 - c2));
}

}  // namespace

// ---- Circles ----

float distance(const Circle2f& a, const Circle2f& b) { return circle_circle(a, b); }
float distance(const Circle2i& a, const Circle2i& b) { return circle_circle(a, b); }

#define MERIDEX_DEFINE_CIRCLE_DISTANCE(Circle, B)                                        \
  float distance(const Circle& a, const B& b) { return circle_other(a, b); }             \
  float distance(const B& a, const Circle& b) { return circle_other(b, a); }
#define MERIDEX_CIRCLE_OTHER_TYPES(X, F)                                                 \
  X(Circle##F, Point##F) X(Circle##F, LineString##F) X(Circle##F, Ring##F)               \
  X(Circle##F, Polygon##F) X(Circle##F, Rect##F) X(Circle##F, RotateRect##F)

MERIDEX_CIRCLE_OTHER_TYPES(MERIDEX_DEFINE_CIRCLE_DISTANCE, 2f)
MERIDEX_CIRCLE_OTHER_TYPES(MERIDEX_DEFINE_CIRCLE_DISTANCE, 2i)

// ---- The line ----

float distance(const Line2f& a, const Point2f& b) { return line_point(a, b); }
float distance(const Point2f& a, const Line2f& b) { return line_point(b, a); }
float distance(const Line2f& a, const Segment2f& b) { return line_segment(a, b); }
float distance(const Segment2f& a, const Line2f& b) { return line_segment(b, a); }
float distance(const Line2f& a, const Line2f& b) { return line_line(a, b); }

#define MERIDEX_DEFINE_LINE_DISTANCE(B)                                                  \
  float distance(const Line2f& a, const B& b) { return line_geometry(a, b); }            \
  float distance(const B& a, const Line2f& b) { return line_geometry(b, a); }

MERIDEX_DEFINE_LINE_DISTANCE(LineString2f)
MERIDEX_DEFINE_LINE_DISTANCE(Ring2f)
MERIDEX_DEFINE_LINE_DISTANCE(Polygon2f)
MERIDEX_DEFINE_LINE_DISTANCE(Rect2f)
MERIDEX_DEFINE_LINE_DISTANCE(RotateRect2f)
MERIDEX_DEFINE_LINE_DISTANCE(MultiPolygon2f)

}  // namespace geometry
}  // namespace meridex
