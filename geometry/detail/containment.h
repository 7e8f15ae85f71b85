#pragma once
// The library's own containment rules: points, boxes, rotated rectangles and circles against
// each other. Private to the library's sources; no Boost.Geometry here.

#include <cmath>
#include <cstdint>
#include <utility>

#include "../disjoint_circle.h"
#include "meridex/geometry/constants.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/shapes.h"
#include "wide_corners.h"

namespace meridex {
namespace geometry {
namespace detail {

// Which of the two predicates a rule answers: `within` keeps the boundary off the other's
// boundary, `covered_by` accepts it.
enum class Containment { kWithin, kCoveredBy };

// ---- A point in a circle: the tolerance applies to |p - centre|^2 - r^2 ----

template <Containment K, typename Circle>
inline bool point_in_circle(const typename Circle::Point& p, const Circle& circle) {
  const float q = circle_excess(p, circle);
  return K == Containment::kWithin ? q < -kEpsilon : q < kEpsilon;
}

// ---- A point in an axis-aligned box; the maximum corner as the box type derives it ----

template <Containment K, typename Point, typename Rect>
inline bool point_in_box(const Point& p, const Rect& box) {
  const Point low = box.xmin_ymin();
  const Point high = box.xmax_ymax();
  if (K == Containment::kWithin) {
    return low.x < p.x && p.x < high.x && low.y < p.y && p.y < high.y;
  }
  return low.x <= p.x && p.x <= high.x && low.y <= p.y && p.y <= high.y;
}

// ---- A point in a rotated rectangle ----
// The point is inside when it lies between the opposite edges p0-p3 and p1-p2, and between
// p0-p1 and p2-p3: the two cross products of each pair then have the same sign.

inline float edge_pair_product(const Point2f& a0, const Point2f& a1, const Point2f& b0, const Point2f& b1,
                               const Point2f& p) {
  const float s1 = (a1 - a0) * (p - a0);
  const float s2 = (b1 - b0) * (p - b0);
  return s1 * s2;
}

// The sign of (a1 - a0) x (p - a0), exact for any 32-bit coordinates.
inline int cross_sign(const Point2i& a0, const Point2i& a1, const Point2i& p) {
  const WideInt ux = static_cast<int64_t>(a1.x) - a0.x;
  const WideInt uy = static_cast<int64_t>(a1.y) - a0.y;
  const WideInt vx = static_cast<int64_t>(p.x) - a0.x;
  const WideInt vy = static_cast<int64_t>(p.y) - a0.y;
  const WideInt c = ux * vy - vx * uy;
  return (c > 0) - (c < 0);
}

// For integer corners only the sign of each product matters: `within` needs a positive product,
// `covered_by` a product of at least zero.
inline int edge_pair_product(const Point2i& a0, const Point2i& a1, const Point2i& b0, const Point2i& b1,
                             const Point2i& p) {
  return cross_sign(a0, a1, p) * cross_sign(b0, b1, p);
}

template <Containment K, typename Product>
inline bool product_passes(Product product) {
  return K == Containment::kWithin ? static_cast<float>(product) > kEpsilon
                                   : static_cast<float>(product) > -kEpsilon;
}

// The corners of a rotated rectangle, built once for every point tested against it.
template <typename RotateRect>
class RotatedRectCorners {
 public:
  using Ring = decltype(std::declval<const RotateRect&>().to_ring());
  using Point = typename RotateRect::Point;

  explicit RotatedRectCorners(const RotateRect& rect) : ring_(rect.to_ring()) {}

  template <Containment K>
  bool contains(const Point& p) const {
    const Ring& c = ring_;
    if (!product_passes<K>(edge_pair_product(c[0], c[3], c[2], c[1], p))) return false;
    return product_passes<K>(edge_pair_product(c[1], c[0], c[3], c[2], p));
  }

  const Ring& ring() const { return ring_; }

 private:
  Ring ring_;
};

// Integer rectangles keep their corners in 64 bits, truncated as `to_ring` truncates them but not
// narrowed, so that a rectangle reaching past the 32-bit range still holds the points inside it.
// The signs are exact (128-bit products), the same as those of the 32-bit corners where they fit.
template <>
class RotatedRectCorners<RotateRect2i> {
 public:
  using Point = Point2i;

  explicit RotatedRectCorners(const RotateRect2i& rect) {
    const WideCorners w = wide_corners(rect);
    for (int i = 0; i < 4; ++i) {
      x_[i] = static_cast<int64_t>(w.x[i]);
      y_[i] = static_cast<int64_t>(w.y[i]);
    }
  }

  template <Containment K>
  bool contains(const Point& p) const {
    if (!product_passes<K>(side(0, 3, p) * side(2, 1, p))) return false;
    return product_passes<K>(side(1, 0, p) * side(3, 2, p));
  }

 private:
  // The sign of (corner b - corner a) x (p - corner a).
  int side(int a, int b, const Point& p) const {
    const WideInt ux = x_[b] - x_[a];
    const WideInt uy = y_[b] - y_[a];
    const WideInt vx = WideInt{p.x} - x_[a];
    const WideInt vy = WideInt{p.y} - y_[a];
    const WideInt c = ux * vy - vx * uy;
    return (c > 0) - (c < 0);
  }

  int64_t x_[4];
  int64_t y_[4];
};

// ---- Every point of a set passes a test; the first failure decides ----

template <typename Points, typename Test>
inline bool every_point(const Points& points, const Test& test) {
  for (const auto& p : points) {
    if (!test(p)) return false;
  }
  return true;
}

// ---- The four corners of a box or rotated rectangle, in the order the rules visit them ----

template <typename Point>
struct FourCorners {
  Point p[4];
  const Point* begin() const { return p; }
  const Point* end() const { return p + 4; }
};

template <typename Rect>
inline FourCorners<typename Rect::Point> box_corners(const Rect& r) {
  return {{r.xmin_ymin(), r.xmax_ymin(), r.xmax_ymax(), r.xmin_ymax()}};
}

// ---- Circle in circle: the first circle's far side, d + r1, against the second radius ----

template <Containment K, typename Circle>
inline bool circle_in_circle(const Circle& a, const Circle& b) {
  const double dx = static_cast<double>(a.center.x) - static_cast<double>(b.center.x);
  const double dy = static_cast<double>(a.center.y) - static_cast<double>(b.center.y);
  const double excess = (std::sqrt(dx * dx + dy * dy) + static_cast<double>(a.radius)) - static_cast<double>(b.radius);
  const double tolerance = static_cast<double>(kEpsilon);
  return K == Containment::kWithin ? excess < -tolerance : excess < tolerance;
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
