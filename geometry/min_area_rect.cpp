#include <cmath>
#include <cstddef>

#include "meridex/geometry.h"
#include "meridex/geometry/hull.h"
#include "meridex/geometry/set_operations.h"
#include "meridex/geometry/validity.h"

namespace meridex {
namespace geometry {

namespace {

// The calipers move on while a difference stays within this band of the best value: the
// single-precision number one unit below 1e-10, widened to double.
constexpr double kAdvanceTolerance = 9.999999439624929e-11;
// A candidate replaces the best rectangle only when it is smaller by more than this, so among equal
// areas the earliest hull edge wins.
constexpr float kAreaTolerance = 1e-5f;

double distance_in_double(const Point2f& a, const Point2f& b) {
  const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
  const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
  return std::sqrt(dx * dx + dy * dy);
}

// Rotating calipers over a closed hull P[0..n] (P[n] == P[0]). Each index moves forward around the
// hull and wraps from n - 1 to 0.
class Calipers {
 public:
  Calipers(const Point2f* hull, std::size_t n) : hull_(hull), n_(n) {}

  // Advances `index` while `keep_going(P[index], P[index + 1])`. The differences the calipers test
  // add up to zero over a whole turn, so a predicate that still holds after visiting every index
  // would hold forever (hulls too small for the tolerance band): false reports that case.
  template <typename Predicate>
  bool advance(std::size_t& index, Predicate keep_going) const {
    std::size_t held = 0;
    while (keep_going(hull_[index], hull_[index + 1])) {
      if (++held == n_) return false;
      index = index + 1 == n_ ? 0 : index + 1;
    }
    return true;
  }

 private:
  const Point2f* hull_;
  std::size_t n_;
};

RotateRect2f candidate_rect(const Point2f& p, const Point2f& h, const Point2f& far_point,
                            const Point2f& right_point, float g, float hi, float ht, float width) {
  const Point2f a = detail::vertical_point(p, h, far_point);
  const Point2f b = p + (h - p) * (hi / g);
  const Vector2f v1 = (far_point + (right_point - b)) - a;
  const Point2f c = far_point + (right_point - a);
  const double d1 = distance_in_double(c, b);
  const Vector2f vh = v1 * static_cast<float>(static_cast<double>(ht) / d1);
  const Vector2f vw = ((p - b) * width) / static_cast<float>(distance_in_double(p, b));
  const RotateRect2f rect(b + (vh + vw) / 2.0f, Size2f(vw.length(), vh.length()), vw.azimuth());
  return rect.norm_compatible_opencv();
}

RotateRect2f calipers_over_hull(Ring2f& hull) {
  const RotateRect2f none;
  if (!is_valid(hull)) return none;

  float best = 3.0f * area(hull);
  const std::size_t n = hull.size();
  hull.push_back(hull.front());
  const Point2f* const points = hull.data();
  const Calipers calipers(points, n);

  RotateRect2f result = none;
  std::size_t far = 2;
  std::size_t right = 1;
  std::size_t left = 1;
  for (std::size_t i = 0; i < n; ++i) {
    const Point2f& p = points[i];
    const Point2f& h = points[i + 1];
    const double dx = static_cast<double>(p.x) - static_cast<double>(h.x);
    const double dy = static_cast<double>(p.y) - static_cast<double>(h.y);
    const float g = static_cast<float>(std::sqrt((0.0 + dx * dx) + dy * dy));

    const bool settled =
        calipers.advance(far,
                         [&](const Point2f& cur, const Point2f& next) {
                           return cross(p, h, next) - cross(p, h, cur) > -kAdvanceTolerance;
                         }) &&
        calipers.advance(right, [&](const Point2f& cur, const Point2f& next) {
          return dot(p, h, next) - dot(p, h, cur) > -kAdvanceTolerance;
        });
    if (!settled) return none;
    if (i == 0) left = right;
    if (!calipers.advance(left, [&](const Point2f& cur, const Point2f& next) {
          return dot(p, h, next) - dot(p, h, cur) < kAdvanceTolerance;
        })) {
      return none;
    }

    const Vector2f edge = h - p;
    const float lo = dot_product(edge, points[left] - p) / g;
    const float hi = dot_product(edge, points[right] - p) / g;
    const float ht = (edge * (points[far] - p)) / g;
    const float width = hi - lo;
    const float candidate_area = width * ht;
    if (candidate_area - best < -kAreaTolerance) {
      best = candidate_area;
      result = candidate_rect(p, h, points[far], points[right], g, hi, ht, width);
    }
  }
  return result;
}

void write_rect(const RotateRect2f& from, RotateRect2f& to) {
  to.center = from.center;
  to.size = from.size;
  to.radian = from.radian;
}

}  // namespace

double cross(const Point2f& p0, const Point2f& p1, const Point2f& p2) {
  const Vector2f a = p1 - p0;
  const Vector2f b = p2 - p0;
  return static_cast<double>(b.y) * static_cast<double>(a.x) -
         static_cast<double>(b.x) * static_cast<double>(a.y);
}

double dot(const Point2f& p0, const Point2f& p1, const Point2f& p2) {
  const Vector2f a = p1 - p0;
  const Vector2f b = p2 - p0;
  return static_cast<double>(b.y) * static_cast<double>(a.y) +
         static_cast<double>(b.x) * static_cast<double>(a.x);
}

template <typename Geometry>
RotateRect2f min_area_rect_impl(const Geometry& geometry) {
  Ring2f hull;
  convex_hull(geometry, hull);
  return calipers_over_hull(hull);
}

template RotateRect2f min_area_rect_impl<Ring2f>(const Ring2f& geometry);
template RotateRect2f min_area_rect_impl<Polygon2f>(const Polygon2f& geometry);
template RotateRect2f min_area_rect_impl<MultiPolygon2f>(const MultiPolygon2f& geometry);

// The rectangle of the ellipse's axes, as the ellipse stores them (no normal form).
RotateRect2f return_min_area_rect(const Ellipse2f& geometry) {
  return RotateRect2f(geometry.center, Size2f(geometry.axis.w + geometry.axis.w, geometry.axis.h + geometry.axis.h),
                      geometry.radian);
}
RotateRect2f return_min_area_rect(const Ring2f& geometry) { return min_area_rect_impl(geometry); }
RotateRect2f return_min_area_rect(const Polygon2f& geometry) { return min_area_rect_impl(geometry); }
RotateRect2f return_min_area_rect(const MultiPolygon2f& geometry) {
  return min_area_rect_impl(geometry);
}

void min_area_rect(const Ellipse2f& geometry, RotateRect2f& rect) { write_rect(return_min_area_rect(geometry), rect); }
void min_area_rect(const Ring2f& geometry, RotateRect2f& rect) { write_rect(return_min_area_rect(geometry), rect); }
void min_area_rect(const Polygon2f& geometry, RotateRect2f& rect) { write_rect(return_min_area_rect(geometry), rect); }
void min_area_rect(const MultiPolygon2f& geometry, RotateRect2f& rect) {
  write_rect(return_min_area_rect(geometry), rect);
}

}  // namespace geometry
}  // namespace meridex
