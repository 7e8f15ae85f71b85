// `within` and `covered_by` of points, point sequences, boxes and rotated rectangles against
// boxes, rotated rectangles and circles, and of a circle in a circle: the library's own rules,
// computed with the tolerance kEpsilon.

#include "detail/containment.h"
#include "meridex/geometry/covered_by.h"
#include "meridex/geometry/within.h"

namespace meridex {
namespace geometry {
namespace {

using detail::Containment;

// The points whose containment decides: the point itself, the vertices of a sequence (of a
// polygon's outer ring only), the four corners of a box or of a rotated rectangle.
template <typename Point>
struct SinglePoint {
  const Point& p;
  const Point* begin() const { return &p; }
  const Point* end() const { return &p + 1; }
};

inline SinglePoint<Point2f> points_of(const Point2f& p) { return {p}; }
inline SinglePoint<Point2i> points_of(const Point2i& p) { return {p}; }
inline const LineString2f& points_of(const LineString2f& g) { return g; }
inline const LineString2i& points_of(const LineString2i& g) { return g; }
inline const Ring2f& points_of(const Ring2f& g) { return g; }
inline const Ring2i& points_of(const Ring2i& g) { return g; }
inline const Ring2f& points_of(const Polygon2f& g) { return g.outer; }
inline const Ring2i& points_of(const Polygon2i& g) { return g.outer; }
inline detail::FourCorners<Point2f> points_of(const Rect2f& r) { return detail::box_corners(r); }
inline detail::FourCorners<Point2i> points_of(const Rect2i& r) { return detail::box_corners(r); }
inline Ring2f points_of(const RotateRect2f& r) { return r.to_ring(); }
inline Ring2i points_of(const RotateRect2i& r) { return r.to_ring(); }

// The test of one point against the second geometry.
template <Containment K, typename Rect>
struct InBox {
  const Rect& box;
  bool operator()(const typename Rect::Point& p) const { return detail::point_in_box<K>(p, box); }
};

template <Containment K, typename Circle>
struct InCircle {
  const Circle& circle;
  bool operator()(const typename Circle::Point& p) const { return detail::point_in_circle<K>(p, circle); }
};

template <Containment K, typename RotateRect>
struct InRotatedRect {
  detail::RotatedRectCorners<RotateRect> corners;
  bool operator()(const typename RotateRect::Point& p) const { return corners.template contains<K>(p); }
};

template <Containment K>
InBox<K, Rect2f> point_test(const Rect2f& r) {
  return {r};
}
template <Containment K>
InBox<K, Rect2i> point_test(const Rect2i& r) {
  return {r};
}
template <Containment K>
InCircle<K, Circle2f> point_test(const Circle2f& c) {
  return {c};
}
template <Containment K>
InCircle<K, Circle2i> point_test(const Circle2i& c) {
  return {c};
}
// The rectangle's ring is built once for all points of the first argument.
template <Containment K>
InRotatedRect<K, RotateRect2f> point_test(const RotateRect2f& r) {
  return {detail::RotatedRectCorners<RotateRect2f>(r)};
}
template <Containment K>
InRotatedRect<K, RotateRect2i> point_test(const RotateRect2i& r) {
  return {detail::RotatedRectCorners<RotateRect2i>(r)};
}

// Every point of the first argument passes the test of the second; the first failure decides.
template <Containment K, typename A, typename B>
bool contains(const A& a, const B& b) {
  auto&& points = points_of(a);
  const auto test = point_test<K>(b);
  return detail::every_point(points, test);
}

// Box in box. `within` also asks for a box of positive width and height (Boost's box rule), so
// that two equal boxes of positive size are within each other.
template <Containment K, typename Rect>
bool box_in_box(const Rect& a, const Rect& b) {
  const auto a_low = a.xmin_ymin();
  const auto a_high = a.xmax_ymax();
  const auto b_low = b.xmin_ymin();
  const auto b_high = b.xmax_ymax();
  const bool covered = a_low.x >= b_low.x && a_high.x <= b_high.x && a_low.y >= b_low.y && a_high.y <= b_high.y;
  if (K == Containment::kCoveredBy) return covered;
  return covered && a_low.x < a_high.x && a_low.y < a_high.y;
}

template <Containment K>
bool contains(const Rect2f& a, const Rect2f& b) {
  return box_in_box<K>(a, b);
}
template <Containment K>
bool contains(const Rect2i& a, const Rect2i& b) {
  return box_in_box<K>(a, b);
}
template <Containment K>
bool contains(const Circle2f& a, const Circle2f& b) {
  return detail::circle_in_circle<K>(a, b);
}
template <Containment K>
bool contains(const Circle2i& a, const Circle2i& b) {
  return detail::circle_in_circle<K>(a, b);
}

}  // namespace

#define MERIDEX_DEFINE_WITHIN(A, B) \
  bool within(const A& a, const B& b) { return contains<Containment::kWithin>(a, b); }
#define MERIDEX_DEFINE_COVERED_BY(A, B) \
  bool covered_by(const A& a, const B& b) { return contains<Containment::kCoveredBy>(a, b); }

#define MERIDEX_OWN_RULE_PAIRS(X, F)           \
  MERIDEX_CONTAINMENT_POINT_SHAPE_PAIRS(X, F)  \
  MERIDEX_CONTAINMENT_VERTEX_PAIRS(X, F)       \
  MERIDEX_CONTAINMENT_CORNER_PAIRS(X, F)       \
  MERIDEX_CONTAINMENT_CIRCLE_CIRCLE_PAIRS(X, F)

MERIDEX_OWN_RULE_PAIRS(MERIDEX_DEFINE_WITHIN, 2f)
MERIDEX_OWN_RULE_PAIRS(MERIDEX_DEFINE_WITHIN, 2i)
MERIDEX_WITHIN_IN_CIRCLE_PAIRS(MERIDEX_DEFINE_WITHIN, 2f)
MERIDEX_WITHIN_IN_CIRCLE_PAIRS(MERIDEX_DEFINE_WITHIN, 2i)
MERIDEX_OWN_RULE_PAIRS(MERIDEX_DEFINE_COVERED_BY, 2f)
MERIDEX_OWN_RULE_PAIRS(MERIDEX_DEFINE_COVERED_BY, 2i)

}  // namespace geometry
}  // namespace meridex
