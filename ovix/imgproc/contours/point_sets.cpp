// Measures of point sets and curves: polygon approximation, length, area, bounding rectangle,
// convex hull and the point-in-contour test.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "core/detail/errors.h"
#include "imgproc/contours/detail/points.h"
#include "meridex/geometry/point.h"
#include "ovix/imgproc/contours.h"

namespace ovix {
namespace detail {
namespace {

namespace mg = meridex::geometry;

std::vector<Point2d> from_ints(const std::vector<mg::Point2i>& v) {
  std::vector<Point2d> out(v.size());
  for (size_t k = 0; k < v.size(); ++k) out[k] = Point2d(v[k].x, v[k].y);
  return out;
}

double cross(const Point2d& o, const Point2d& a, const Point2d& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Distance from p to the segment a-b.
double segment_distance(const Point2d& p, const Point2d& a, const Point2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
  t = std::min(1.0, std::max(0.0, t));
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

// Marks the points of pts[first..last] (indices modulo n) that Douglas-Peucker keeps.
void douglas_peucker(const std::vector<Point2d>& pts, size_t first, size_t last, double eps,
                     std::vector<char>& keep) {
  const size_t n = pts.size();
  std::vector<std::pair<size_t, size_t> > stack{{first, last}};
  while (!stack.empty()) {
    const size_t a = stack.back().first, b = stack.back().second;
    stack.pop_back();
    const Point2d& pa = pts[a % n];
    const Point2d& pb = pts[b % n];
    double best = -1;
    size_t at = a;
    for (size_t k = a + 1; k < b; ++k) {
      const double d = segment_distance(pts[k % n], pa, pb);
      if (d > best) {
        best = d;
        at = k;
      }
    }
    if (best > eps) {
      keep[at % n] = 1;
      stack.push_back({at, b});
      stack.push_back({a, at});
    }
  }
}

std::vector<Point2d> approx_dp(const std::vector<Point2d>& pts, double eps, bool closed) {
  const size_t n = pts.size();
  if (n < 3) return pts;
  std::vector<char> keep(n, 0);
  keep[0] = 1;
  if (closed) {
    // Split at the first point and the point farthest from it.
    size_t far = 0;
    double best = -1;
    for (size_t k = 1; k < n; ++k) {
      const double dx = pts[k].x - pts[0].x, dy = pts[k].y - pts[0].y;
      if (dx * dx + dy * dy > best) {
        best = dx * dx + dy * dy;
        far = k;
      }
    }
    if (best <= 0) return {pts[0]};
    keep[far] = 1;
    douglas_peucker(pts, 0, far, eps, keep);
    douglas_peucker(pts, far, n, eps, keep);
  } else {
    keep[n - 1] = 1;
    douglas_peucker(pts, 0, n - 1, eps, keep);
  }
  std::vector<Point2d> out;
  for (size_t k = 0; k < n; ++k)
    if (keep[k]) out.push_back(pts[k]);
  return out;
}

double length_of(const std::vector<Point2d>& pts, bool closed) {
  double len = 0;
  const size_t n = pts.size();
  for (size_t k = 1; k < n; ++k) len += std::hypot(pts[k].x - pts[k - 1].x, pts[k].y - pts[k - 1].y);
  if (closed && n > 1) len += std::hypot(pts[0].x - pts[n - 1].x, pts[0].y - pts[n - 1].y);
  return len;
}

}  // namespace
}  // namespace detail

void approx_poly_dp(InputArray curve, OutputArray approx_curve, double epsilon, bool closed) {
  const char* func = "ovix::approx_poly_dp";
  if (!(epsilon >= 0)) detail::throw_arguments_error("epsilon must be non-negative", func);
  const detail::PointSet set = detail::read_point_set(curve, func);
  detail::write_point_set(approx_curve, detail::approx_dp(set.pts, epsilon, closed), set.depth);
}

void approx_poly_dp(const std::vector<meridex::geometry::Point2i>& curve,
                    std::vector<meridex::geometry::Point2i>& approx_curve, double epsilon, bool closed) {
  if (!(epsilon >= 0)) detail::throw_arguments_error("epsilon must be non-negative", "ovix::approx_poly_dp");
  const std::vector<Point2d> out = detail::approx_dp(detail::from_ints(curve), epsilon, closed);
  approx_curve.clear();
  for (const Point2d& p : out) approx_curve.emplace_back(static_cast<int>(p.x), static_cast<int>(p.y));
}

double arc_length(InputArray curve, bool closed) {
  return detail::length_of(detail::read_point_set(curve, "ovix::arc_length").pts, closed);
}

double arc_length(const std::vector<meridex::geometry::Point2i>& curve, bool closed) {
  return detail::length_of(detail::from_ints(curve), closed);
}

Rect bounding_rect(InputArray array) {
  const char* func = "ovix::bounding_rect";
  if (!array.empty()) {
    const Mat m = array.get_mat();
    if (m.type() == OV_8UC1) {
      int x0 = m.cols, y0 = m.rows, x1 = -1, y1 = -1;
      for (int y = 0; y < m.rows; ++y) {
        const unsigned char* s = m.ptr(y);
        int a = 0;
        while (a < m.cols && !s[a]) ++a;
        if (a == m.cols) continue;
        int b = m.cols - 1;
        while (!s[b]) --b;
        x0 = std::min(x0, a);
        x1 = std::max(x1, b);
        y0 = std::min(y0, y);
        y1 = y;
      }
      return x1 < 0 ? Rect(0, 0, 0, 0) : Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
  }
  const detail::PointSet set = detail::read_point_set(array, func);
  if (set.pts.empty()) return Rect(0, 0, 0, 0);
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Point2d& p : set.pts) {
    x0 = std::min(x0, std::floor(p.x));
    y0 = std::min(y0, std::floor(p.y));
    x1 = std::max(x1, std::floor(p.x));
    y1 = std::max(y1, std::floor(p.y));
  }
  if (!(std::abs(x0) < 2e9 && std::abs(x1) < 2e9 && std::abs(y0) < 2e9 && std::abs(y1) < 2e9))
    detail::throw_arguments_error("the points do not fit integer coordinates", func);
  return Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0 + 1), static_cast<int>(y1 - y0 + 1));
}

double contour_area(InputArray contour, bool oriented) {
  const std::vector<Point2d> pts = detail::read_point_set(contour, "ovix::contour_area").pts;
  const size_t n = pts.size();
  double twice = 0;
  for (size_t k = 0; k < n; ++k) {
    const Point2d& p = pts[k];
    const Point2d& q = pts[k + 1 == n ? 0 : k + 1];
    twice += p.x * q.y - q.x * p.y;
  }
  const double area = twice / 2;
  return oriented ? area : std::abs(area);
}

namespace {

// The points extreme in eight directions (along and between the axes), counter-clockwise in a
// y-up frame: a polygon inside the hull whose interior points cannot be hull vertices.
std::vector<Point2d> extreme_octagon(const std::vector<Point2d>& p) {
  if (p.size() < 16) return {};
  const double dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
  size_t best[8] = {};
  for (size_t i = 1; i < p.size(); ++i)
    for (int d = 0; d < 8; ++d)
      if (dirs[d][0] * p[i].x + dirs[d][1] * p[i].y > dirs[d][0] * p[best[d]].x + dirs[d][1] * p[best[d]].y) best[d] = i;
  const auto same = [](const Point2d& a, const Point2d& b) { return a.x == b.x && a.y == b.y; };
  std::vector<Point2d> out;
  for (size_t b : best)
    if (out.empty() || !same(out.back(), p[b])) out.push_back(p[b]);
  while (out.size() > 1 && same(out.back(), out.front())) out.pop_back();
  if (out.size() < 3) out.clear();
  return out;
}

// Whether q lies inside the polygon by more than the rounding of the side tests: a point dropped
// here is never a hull vertex, however the chain's own tests round.
bool strictly_inside(const std::vector<Point2d>& polygon, const Point2d& q) {
  if (polygon.empty()) return false;
  for (size_t k = 0; k < polygon.size(); ++k) {
    const Point2d& a = polygon[k];
    const Point2d& b = polygon[k + 1 == polygon.size() ? 0 : k + 1];
    const double ux = b.x - a.x, uy = b.y - a.y, vx = q.x - a.x, vy = q.y - a.y;
    const double side = ux * vy - uy * vx;
    if (!(side > 1e-12 * (std::abs(ux * vy) + std::abs(uy * vx)))) return false;
  }
  return true;
}

}  // namespace

void points_convex_hull(InputArray points, OutputArray hull, bool clockwise, bool return_points) {
  const detail::PointSet set = detail::read_point_set(points, "ovix::points_convex_hull");
  const std::vector<Point2d>& p = set.pts;
  size_t n = p.size();
  for (const Point2d& q : p)
    if (!std::isfinite(q.x) || !std::isfinite(q.y))
      detail::throw_arguments_error("the points must be finite", "ovix::points_convex_hull");
  // The sort moves the coordinates with their indices, so that comparisons read neighbouring
  // memory rather than points scattered over the input.
  struct Keyed {
    double x, y;
    int index;
  };
  std::vector<Keyed> order;
  order.reserve(n);
  const std::vector<Point2d> octagon = extreme_octagon(p);
  for (size_t i = 0; i < n; ++i)
    if (!strictly_inside(octagon, p[i])) order.push_back(Keyed{p[i].x, p[i].y, static_cast<int>(i)});
  n = order.size();
  std::sort(order.begin(), order.end(), [](const Keyed& u, const Keyed& v) {
    return u.x < v.x || (u.x == v.x && (u.y < v.y || (u.y == v.y && u.index < v.index)));
  });
  // Monotone chain, counter-clockwise in a y-up frame (positive area): lower hull, then upper.
  std::vector<int> h;
  if (n > 0) {
    std::vector<int> uniq;
    for (size_t k = 0; k < n; ++k)
      if (k == 0 || order[k - 1].x != order[k].x || order[k - 1].y != order[k].y) uniq.push_back(order[k].index);
    if (uniq.size() < 3) {
      h = uniq;
    } else {
      h.resize(2 * uniq.size());
      size_t k = 0;
      for (size_t i = 0; i < uniq.size(); ++i) {
        while (k >= 2 && detail::cross(p[static_cast<size_t>(h[k - 2])], p[static_cast<size_t>(h[k - 1])],
                                       p[static_cast<size_t>(uniq[i])]) <= 0)
          --k;
        h[k++] = uniq[i];
      }
      const size_t lower = k + 1;
      for (size_t i = uniq.size() - 1; i-- > 0;) {
        while (k >= lower && detail::cross(p[static_cast<size_t>(h[k - 2])], p[static_cast<size_t>(h[k - 1])],
                                           p[static_cast<size_t>(uniq[i])]) <= 0)
          --k;
        h[k++] = uniq[i];
      }
      h.resize(k - 1);
    }
  }
  if (clockwise && h.size() > 2) std::reverse(h.begin() + 1, h.end());
  if (return_points) {
    std::vector<Point2d> out(h.size());
    for (size_t k = 0; k < h.size(); ++k) out[k] = p[static_cast<size_t>(h[k])];
    detail::write_point_set(hull, out, set.depth);
  } else {
    Mat m(static_cast<int>(h.size()), 1, OV_32SC1);
    for (size_t k = 0; k < h.size(); ++k) *reinterpret_cast<int*>(m.ptr(static_cast<int>(k))) = h[k];
    hull.assign(m);
  }
}

double point_polygon_test(InputArray contour, Point2f pt, bool measure_dist) {
  const char* func = "ovix::point_polygon_test";
  const std::vector<Point2d> pts = detail::read_point_set(contour, func).pts;
  const size_t n = pts.size();
  if (n == 0) detail::throw_arguments_error("the contour is empty", func);
  const Point2d q(pt.x, pt.y);
  bool inside = false;
  double best = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < n; ++k) {
    const Point2d& a = pts[k];
    const Point2d& b = pts[k + 1 == n ? 0 : k + 1];
    const double d = detail::segment_distance(q, a, b);
    best = std::min(best, d);
    if (d == 0) return 0.0;
    if ((a.y > q.y) != (b.y > q.y)) {
      const double x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x > q.x) inside = !inside;
    }
  }
  if (!measure_dist) return inside ? 1.0 : -1.0;
  return inside ? best : -best;
}

}  // namespace ovix
