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
#include "meridex/geometry/point_chains.h"
#include "ovix/imgproc/contours.h"

namespace ovix {
namespace detail {
namespace {

namespace mg = meridex::geometry;

// Widens to double, which holds a 32-bit int exactly, so the integer overloads share the double
// routines without rounding.
std::vector<Point2d> from_ints(const std::vector<mg::Point2i>& v) {
  std::vector<Point2d> out(v.size());
  for (size_t k = 0; k < v.size(); ++k) out[k] = Point2d(v[k].x, v[k].y);
  return out;
}

// The simplifier returns indices, not new points, so the result is a subset of the input with
// unchanged coordinates. The integer overload of approx_poly_dp relies on this when it casts back.
std::vector<Point2d> approx_dp(const std::vector<Point2d>& pts, double eps, bool closed) {
  std::vector<Point2d> out;
  for (size_t k : mg::simplify_indices(pts, eps, closed)) out.push_back(pts[k]);
  return out;
}

// Sums the distances between successive points. A closed curve adds the step from the last point
// back to the first, so two points 5 apart measure 5 open and 10 closed. Zero or one point gives
// 0.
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
  // Written as a negated comparison so that NaN is rejected too: epsilon < 0 would be false for
  // it.
  if (!(epsilon >= 0)) detail::throw_arguments_error("epsilon must be non-negative", func);
  const detail::PointSet set = detail::read_point_set(curve, func);
  detail::write_point_set(approx_curve, detail::approx_dp(set.pts, epsilon, closed), set.depth);
}

void approx_poly_dp(const std::vector<meridex::geometry::Point2i>& curve,
                    std::vector<meridex::geometry::Point2i>& approx_curve, double epsilon, bool closed) {
  if (!(epsilon >= 0)) detail::throw_arguments_error("epsilon must be non-negative", "ovix::approx_poly_dp");
  // The result is complete before approx_curve is cleared, so the caller may pass the same vector
  // as input and output.
  const std::vector<Point2d> out = detail::approx_dp(detail::from_ints(curve), epsilon, closed);
  approx_curve.clear();
  // The casts lose nothing, because the kept points are input points that were ints to begin with.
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
    // A single-channel 8-bit matrix is taken as a mask and measured by its non-zero pixels. Other
    // input falls through and is read as a list of points.
    if (m.type() == OV_8UC1) {
      // The limits start inverted, so the first non-zero pixel replaces them. If none is found, x1
      // stays -1, which selects the empty rectangle at the end.
      int x0 = m.cols, y0 = m.rows, x1 = -1, y1 = -1;
      for (int y = 0; y < m.rows; ++y) {
        const unsigned char* s = m.ptr(y);
        int a = 0;
        while (a < m.cols && !s[a]) ++a;
        if (a == m.cols) continue;
        // Needs no lower bound: the row has a non-zero pixel at column a, so the backward scan
        // stops there at the latest.
        int b = m.cols - 1;
        while (!s[b]) --b;
        x0 = std::min(x0, a);
        x1 = std::max(x1, b);
        y0 = std::min(y0, y);
        // Rows are visited in ascending order, so the latest non-empty row is the maximum.
        y1 = y;
      }
      // Both limits are inclusive, hence the + 1: pixels in columns 2 to 5 give a width of 4.
      return x1 < 0 ? Rect(0, 0, 0, 0) : Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
  }
  const detail::PointSet set = detail::read_point_set(array, func);
  if (set.pts.empty()) return Rect(0, 0, 0, 0);
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const Point2d& p : set.pts) {
    // Both ends are floored, so the rectangle covers the unit cells that hold the points: x from
    // 1.2 to 3.7 gives x0 = 1, x1 = 3 and a width of 3.
    x0 = std::min(x0, std::floor(p.x));
    y0 = std::min(y0, std::floor(p.y));
    x1 = std::max(x1, std::floor(p.x));
    y1 = std::max(y1, std::floor(p.y));
  }
  // The negated form also rejects infinite limits.
  if (!(std::abs(x0) < 2e9 && std::abs(x1) < 2e9 && std::abs(y0) < 2e9 && std::abs(y1) < 2e9))
    detail::throw_arguments_error("the points do not fit integer coordinates", func);
  return Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0 + 1), static_cast<int>(y1 - y0 + 1));
}

// Shoelace sum over the closed contour. With y pointing down, a positive value means clockwise on
// the screen: (0,0), (1,0), (1,1), (0,1) sums to 2, an area of 1. An empty contour or a single
// point gives 0.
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

void points_convex_hull(InputArray points, OutputArray hull, bool clockwise, bool return_points) {
  const detail::PointSet set = detail::read_point_set(points, "ovix::points_convex_hull");
  const std::vector<Point2d>& p = set.pts;
  // Checked before the hull is computed, since NaN has no order and would upset the comparisons a
  // hull depends on.
  for (const Point2d& q : p)
    if (!std::isfinite(q.x) || !std::isfinite(q.y))
      detail::throw_arguments_error("the points must be finite", "ovix::points_convex_hull");
  const std::vector<size_t> h0 = meridex::geometry::convex_hull_indices(p);
  std::vector<int> h(h0.begin(), h0.end());
  // Reverses the direction but keeps the first point in place: indices 4, 1, 3 become 4, 3, 1.
  if (clockwise && h.size() > 2) std::reverse(h.begin() + 1, h.end());
  if (return_points) {
    std::vector<Point2d> out(h.size());
    for (size_t k = 0; k < h.size(); ++k) out[k] = p[static_cast<size_t>(h[k])];
    detail::write_point_set(hull, out, set.depth);
  } else {
    // The index form is a column with one int per hull point, each referring to a position in the
    // input set.
    Mat m(static_cast<int>(h.size()), 1, OV_32SC1);
    for (size_t k = 0; k < h.size(); ++k) *reinterpret_cast<int*>(m.ptr(static_cast<int>(k))) = h[k];
    hull.assign(m);
  }
}

// Even-odd ray test combined with the distance to the nearest edge. Without measure_dist the
// result is 1, -1 or 0; with it, the distance, negative outside.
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
    const double d = meridex::geometry::point_segment_distance(q, a, b);
    best = std::min(best, d);
    // A point exactly on an edge gives 0 in both modes, whatever crossings were counted so far.
    if (d == 0) return 0.0;
    // One end counts as above only when strictly greater, so a vertex at the height of q is not
    // counted twice where the contour passes through it. Horizontal edges fail the test, which
    // also keeps the division below from dividing by zero.
    if ((a.y > q.y) != (b.y > q.y)) {
      // Where the edge meets the horizontal line through q. For q = (1, 2) and the edge
      // (4,0)-(4,4), x is 4, to the right of q, so the state flips.
      const double x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x > q.x) inside = !inside;
    }
  }
  if (!measure_dist) return inside ? 1.0 : -1.0;
  return inside ? best : -best;
}

}  // namespace ovix
