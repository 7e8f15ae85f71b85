// Circles of point sets and geometries: the smallest enclosing circle (Welzl) and the largest
// inscribed circle (pole of inaccessibility).

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <vector>

#include "core/detail/errors.h"
#include "imgproc/contours/detail/points.h"
#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/imgproc/contours.h"

namespace ovix {
namespace detail {
namespace {

namespace mg = meridex::geometry;

struct Disc {
  double x = 0, y = 0, r = -1;
  bool holds(const Point2d& p) const {
    const double dx = p.x - x, dy = p.y - y;
    return std::sqrt(dx * dx + dy * dy) <= r * (1 + 1e-12) + 1e-12;
  }
};

Disc disc2(const Point2d& a, const Point2d& b) {
  Disc d;
  d.x = (a.x + b.x) / 2;
  d.y = (a.y + b.y) / 2;
  d.r = std::hypot(a.x - b.x, a.y - b.y) / 2;
  return d;
}

Disc disc3(const Point2d& a, const Point2d& b, const Point2d& c) {
  const double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
  const double den = 2 * (bx * cy - by * cx);
  if (std::abs(den) < 1e-300) {  // collinear: the widest pair
    Disc d = disc2(a, b);
    const Disc e = disc2(a, c), f = disc2(b, c);
    if (e.r > d.r) d = e;
    if (f.r > d.r) d = f;
    return d;
  }
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  Disc d;
  const double ux = (cy * b2 - by * c2) / den, uy = (bx * c2 - cx * b2) / den;
  d.x = a.x + ux;
  d.y = a.y + uy;
  d.r = std::hypot(ux, uy);
  return d;
}

// Welzl's algorithm in its iterative form over a shuffled copy (fixed seed: the same answer on
// every run).
Disc welzl(std::vector<Point2d> p) {
  std::mt19937 rng(12345u);
  std::shuffle(p.begin(), p.end(), rng);
  const size_t n = p.size();
  Disc d;
  d.x = p[0].x;
  d.y = p[0].y;
  d.r = 0;
  for (size_t i = 1; i < n; ++i) {
    if (d.holds(p[i])) continue;
    d = Disc{p[i].x, p[i].y, 0};
    for (size_t j = 0; j < i; ++j) {
      if (d.holds(p[j])) continue;
      d = disc2(p[i], p[j]);
      for (size_t k = 0; k < j; ++k)
        if (!d.holds(p[k])) d = disc3(p[i], p[j], p[k]);
    }
  }
  return d;
}

// The circle in float, widened until it holds every point.
void to_float(const Disc& d, const std::vector<Point2d>& p, float& cx, float& cy, float& r) {
  cx = static_cast<float>(d.x);
  cy = static_cast<float>(d.y);
  double far = 0;
  for (const Point2d& q : p) far = std::max(far, std::hypot(q.x - cx, q.y - cy));
  r = static_cast<float>(far);
  while (static_cast<double>(r) < far) r = std::nextafter(r, std::numeric_limits<float>::infinity());
}

bool enclose(const std::vector<Point2d>& p, float& cx, float& cy, float& r) {
  if (p.empty()) return false;
  for (const Point2d& q : p)
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  to_float(welzl(p), p, cx, cy, r);
  return true;
}

// ---- largest inscribed circle -------------------------------------------------------------

using Rings = std::vector<std::vector<Point2d> >;

// Signed distance from p to the rings' edges: positive inside (even-odd), negative outside.
double signed_distance(const Rings& rings, double x, double y) {
  bool inside = false;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& ring : rings) {
    const size_t n = ring.size();
    for (size_t k = 0, j = n - 1; k < n; j = k++) {
      const Point2d& a = ring[k];
      const Point2d& b = ring[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
      t = std::min(1.0, std::max(0.0, t));
      const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
      best = std::min(best, ex * ex + ey * ey);
    }
  }
  return (inside ? 1 : -1) * std::sqrt(best);
}

struct Cell {
  double x, y, h, d, max;
  Cell(double x_, double y_, double h_, const Rings& rings)
      : x(x_), y(y_), h(h_), d(signed_distance(rings, x_, y_)), max(d + h_ * std::sqrt(2.0)) {}
  bool operator<(const Cell& o) const { return max < o.max; }
};

bool inscribe(const Rings& rings, float& cx, float& cy, float& r) {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  size_t points = 0;
  for (const auto& ring : rings) {
    for (const Point2d& p : ring) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    points += ring.size();
  }
  if (points < 3) return false;
  const double w = x1 - x0, h = y1 - y0;
  const double cell = std::min(w, h);
  if (!(cell > 0)) return false;
  const double precision = std::max(w, h) * 1e-4;
  std::priority_queue<Cell> queue;
  const double half = cell / 2;
  for (double x = x0; x < x1; x += cell)
    for (double y = y0; y < y1; y += cell) queue.push(Cell(x + half, y + half, half, rings));
  // Start from the best of the box centre and the grid cells.
  Cell best(x0 + w / 2, y0 + h / 2, 0, rings);
  while (!queue.empty()) {
    const Cell c = queue.top();
    queue.pop();
    if (c.d > best.d) best = c;
    if (c.max - best.d <= precision) continue;
    const double q = c.h / 2;
    queue.push(Cell(c.x - q, c.y - q, q, rings));
    queue.push(Cell(c.x + q, c.y - q, q, rings));
    queue.push(Cell(c.x - q, c.y + q, q, rings));
    queue.push(Cell(c.x + q, c.y + q, q, rings));
  }
  if (!(best.d > 0)) return false;
  cx = static_cast<float>(best.x);
  cy = static_cast<float>(best.y);
  // The radius from the float centre, never beyond the polygon.
  const double d = signed_distance(rings, cx, cy);
  if (!(d > 0)) return false;
  r = static_cast<float>(d);
  if (static_cast<double>(r) > d) r = std::nextafter(r, 0.0f);
  return true;
}

template <class P>
std::vector<Point2d> points_of(const std::vector<P>& v) {
  std::vector<Point2d> out(v.size());
  for (size_t k = 0; k < v.size(); ++k) out[k] = Point2d(v[k].x, v[k].y);
  return out;
}

Point2d on_circle(const mg::Point2f& c, double r, double angle) {
  return Point2d(c.x + r * std::cos(angle), c.y + r * std::sin(angle));
}

// The points whose enclosing circle is the geometry's; false for no extent.
bool outline_points(const mg::IGeometry& g, std::vector<Point2d>& p) {
  using T = mg::IGeometry;
  switch (g.type()) {
    case T::kPoint2f: {
      const auto& q = static_cast<const mg::Point2f&>(g);
      p.push_back(Point2d(q.x, q.y));
      return true;
    }
    case T::kPoint2i: {
      const auto& q = static_cast<const mg::Point2i&>(g);
      p.push_back(Point2d(q.x, q.y));
      return true;
    }
    case T::kSegment2f: {
      const auto& s = static_cast<const mg::Segment2f&>(g);
      p = {Point2d(s.first.x, s.first.y), Point2d(s.second.x, s.second.y)};
      return true;
    }
    case T::kSegment2i: {
      const auto& s = static_cast<const mg::Segment2i&>(g);
      p = {Point2d(s.first.x, s.first.y), Point2d(s.second.x, s.second.y)};
      return true;
    }
    case T::kRing2f:
    case T::kLineString2f:
    case T::kMultiPoint2f:
      p = points_of(dynamic_cast<const std::vector<mg::Point2f>&>(g));
      return !p.empty();
    case T::kRing2i:
    case T::kLineString2i:
    case T::kMultiPoint2i:
      p = points_of(dynamic_cast<const std::vector<mg::Point2i>&>(g));
      return !p.empty();
    case T::kRect2f:
      p = points_of(static_cast<const mg::Rect2f&>(g).to_ring());
      return true;
    case T::kRect2i:
      p = points_of(static_cast<const mg::Rect2i&>(g).to_ring());
      return true;
    case T::kRotateRect2f:
      p = points_of(static_cast<const mg::RotateRect2f&>(g).to_ring());
      return true;
    case T::kRotateRect2i:
      p = points_of(static_cast<const mg::RotateRect2i&>(g).to_ring());
      return true;
    case T::kPolygon2f:
      p = points_of(static_cast<const mg::Polygon2f&>(g).outer);
      return !p.empty();
    case T::kPolygon2i:
      p = points_of(static_cast<const mg::Polygon2i&>(g).outer);
      return !p.empty();
    case T::kMultiPolygon2f:
      for (const auto& poly : static_cast<const mg::MultiPolygon2f&>(g)) {
        const auto q = points_of(poly.outer);
        p.insert(p.end(), q.begin(), q.end());
      }
      return !p.empty();
    case T::kMultiPolygon2i:
      for (const auto& poly : static_cast<const mg::MultiPolygon2i&>(g)) {
        const auto q = points_of(poly.outer);
        p.insert(p.end(), q.begin(), q.end());
      }
      return !p.empty();
    case T::kMultiSegment2f:
      for (const auto& s : static_cast<const mg::MultiSegment2f&>(g)) {
        p.push_back(Point2d(s.first.x, s.first.y));
        p.push_back(Point2d(s.second.x, s.second.y));
      }
      return !p.empty();
    case T::kMultiLineString2f:
      for (const auto& line : static_cast<const mg::MultiLineString2f&>(g)) {
        const auto q = points_of(line);
        p.insert(p.end(), q.begin(), q.end());
      }
      return !p.empty();
    case T::kMultiLineString2i:
      for (const auto& line : static_cast<const mg::MultiLineString2i&>(g)) {
        const auto q = points_of(line);
        p.insert(p.end(), q.begin(), q.end());
      }
      return !p.empty();
    case T::kArc2f: {
      const auto& a = static_cast<const mg::Arc2f&>(g);
      const double r = a.radius;
      if (a.angle().radian >= static_cast<float>(M_PI)) {  // the arc holds a diameter
        p = {on_circle(a.center, r, 0), on_circle(a.center, r, M_PI), on_circle(a.center, r, M_PI / 2)};
      } else {
        p = {on_circle(a.center, r, a.start_angle.radian), on_circle(a.center, r, a.end_angle.radian)};
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace
}  // namespace detail

namespace mg = meridex::geometry;

bool min_enclosing_circle(InputArray points, Point2f& center, float& radius) {
  const detail::PointSet set = detail::read_point_set(points, "ovix::min_enclosing_circle");
  return detail::enclose(set.pts, center.x, center.y, radius);
}

bool min_enclosing_circle(const std::vector<mg::Point2f>& points, mg::Point2f& center, float& radius) {
  return detail::enclose(detail::points_of(points), center.x, center.y, radius);
}

bool min_enclosing_circle(const mg::IGeometry& geometry, mg::Circle2f& circle) {
  using T = mg::IGeometry;
  if (geometry.type() == T::kCircle2f) {
    circle = static_cast<const mg::Circle2f&>(geometry);
    return true;
  }
  if (geometry.type() == T::kCircle2i) {
    const auto& c = static_cast<const mg::Circle2i&>(geometry);
    circle.center = mg::Point2f(static_cast<float>(c.center.x), static_cast<float>(c.center.y));
    circle.radius = c.radius;
    return true;
  }
  if (geometry.type() == T::kEllipse2f) {
    const auto& e = static_cast<const mg::Ellipse2f&>(geometry);
    circle.center = e.center;
    circle.radius = std::max(std::abs(e.axis.w), std::abs(e.axis.h));
    return true;
  }
  std::vector<Point2d> p;
  if (!detail::outline_points(geometry, p)) return false;
  return detail::enclose(p, circle.center.x, circle.center.y, circle.radius);
}

bool max_inscribed_circle(InputArray points, Point2f& center, float& radius) {
  const detail::PointSet set = detail::read_point_set(points, "ovix::max_inscribed_circle");
  return detail::inscribe({set.pts}, center.x, center.y, radius);
}

bool max_inscribed_circle(const std::vector<mg::Point2f>& points, mg::Point2f& center, float& radius) {
  return detail::inscribe({detail::points_of(points)}, center.x, center.y, radius);
}

bool max_inscribed_circle(const mg::IGeometry& geometry, mg::Circle2f& circle) {
  using T = mg::IGeometry;
  detail::Rings rings;
  switch (geometry.type()) {
    case T::kCircle2f:
      circle = static_cast<const mg::Circle2f&>(geometry);
      return circle.radius > 0;
    case T::kEllipse2f: {
      const auto& e = static_cast<const mg::Ellipse2f&>(geometry);
      circle.center = e.center;
      circle.radius = std::min(std::abs(e.axis.w), std::abs(e.axis.h));
      return circle.radius > 0;
    }
    case T::kRing2f:
      rings.push_back(detail::points_of(static_cast<const std::vector<mg::Point2f>&>(static_cast<const mg::Ring2f&>(geometry))));
      break;
    case T::kRing2i:
      rings.push_back(detail::points_of(static_cast<const std::vector<mg::Point2i>&>(static_cast<const mg::Ring2i&>(geometry))));
      break;
    case T::kRect2f:
      rings.push_back(detail::points_of(static_cast<const mg::Rect2f&>(geometry).to_ring()));
      break;
    case T::kRect2i:
      rings.push_back(detail::points_of(static_cast<const mg::Rect2i&>(geometry).to_ring()));
      break;
    case T::kRotateRect2f:
      rings.push_back(detail::points_of(static_cast<const mg::RotateRect2f&>(geometry).to_ring()));
      break;
    case T::kRotateRect2i:
      rings.push_back(detail::points_of(static_cast<const mg::RotateRect2i&>(geometry).to_ring()));
      break;
    case T::kPolygon2f:
    case T::kPolygon2i:
    case T::kMultiPolygon2f:
    case T::kMultiPolygon2i: {
      // Each polygon on its own (its holes included); the largest circle wins.
      std::vector<detail::Rings> polys;
      auto add_f = [&](const mg::Polygon2f& poly) {
        detail::Rings r{detail::points_of(poly.outer)};
        for (const auto& inner : poly.inners) r.push_back(detail::points_of(inner));
        polys.push_back(r);
      };
      auto add_i = [&](const mg::Polygon2i& poly) {
        detail::Rings r{detail::points_of(poly.outer)};
        for (const auto& inner : poly.inners) r.push_back(detail::points_of(inner));
        polys.push_back(r);
      };
      if (geometry.type() == T::kPolygon2f) add_f(static_cast<const mg::Polygon2f&>(geometry));
      if (geometry.type() == T::kPolygon2i) add_i(static_cast<const mg::Polygon2i&>(geometry));
      if (geometry.type() == T::kMultiPolygon2f)
        for (const auto& poly : static_cast<const mg::MultiPolygon2f&>(geometry)) add_f(poly);
      if (geometry.type() == T::kMultiPolygon2i)
        for (const auto& poly : static_cast<const mg::MultiPolygon2i&>(geometry)) add_i(poly);
      bool found = false;
      for (const auto& r : polys) {
        float x, y, rad;
        if (detail::inscribe(r, x, y, rad) && (!found || rad > circle.radius)) {
          circle.center = mg::Point2f(x, y);
          circle.radius = rad;
          found = true;
        }
      }
      return found;
    }
    default:
      return false;
  }
  float x, y, rad;
  if (!detail::inscribe(rings, x, y, rad)) return false;
  circle.center = mg::Point2f(x, y);
  circle.radius = rad;
  return true;
}

}  // namespace ovix
