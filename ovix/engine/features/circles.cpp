// Circles of point sets: the smallest enclosing circle (Welzl) and the largest inscribed circle
// (pole of inaccessibility).

#include "engine/features/circles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <random>
#include <vector>

namespace ovix {
namespace detail {
namespace {

// Finds the smallest circle round a point set and the largest circle inside a set of rings,
// working in double and rounding to float at the end. enclose checks its points, lets welzl grow a
// disc through disc2 and disc3, and passes it to to_float. inscribe covers the bounding box with
// square cells and refines them best first, using signed_distance at their centres. Both measure
// the final radius again from the rounded float centre, because rounding moves the centre. No
// state is kept between calls.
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
  // Working relative to a keeps large coordinates out of the products; den is four times the
  // signed triangle area. For (0,0), (4,0), (0,2) it is 16, the centre is (2,1) and the radius
  // sqrt(5).
  const double den = 2 * (bx * cy - by * cx);
  // Repeated points also land here, and the division by den below is avoided.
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
  // Needs at least one point, which enclose has checked.
  d.x = p[0].x;
  d.y = p[0].y;
  d.r = 0;
  // After step i the disc holds p[0..i]. A point outside the disc of its predecessors must lie on
  // the boundary of the new one, so each inner loop restarts with one more boundary point fixed.
  // The shuffle makes such restarts rare, for expected linear time.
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
  // Measured from the rounded centre instead of taken from d.r, which belongs to the unrounded
  // one. The cast below may round down, hence the stepping up after it.
  double far = 0;
  for (const Point2d& q : p) far = std::max(far, std::hypot(q.x - cx, q.y - cy));
  r = static_cast<float>(far);
  while (static_cast<double>(r) < far) r = std::nextafter(r, std::numeric_limits<float>::infinity());
}

// ---- largest inscribed circle -------------------------------------------------------------

// Signed distance from p to the rings' edges: positive inside (even-odd), negative outside.
double signed_distance(const PointRings& rings, double x, double y) {
  bool inside = false;
  double best = std::numeric_limits<double>::infinity();
  for (const auto& ring : rings) {
    const size_t n = ring.size();
    // j starts at the last point, so the closing edge is covered. For an empty ring n - 1 wraps,
    // but the loop body does not run.
    for (size_t k = 0, j = n - 1; k < n; j = k++) {
      const Point2d& a = ring[k];
      const Point2d& b = ring[j];
      // The half-open comparison counts a vertex level with y once and skips horizontal edges, so
      // b.y - a.y is not zero in the division.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double len2 = dx * dx + dy * dy;
      double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
      // Clamping keeps the nearest point on the segment; an edge of zero length uses its end a.
      t = std::min(1.0, std::max(0.0, t));
      const double ex = a.x + t * dx - x, ey = a.y + t * dy - y;
      best = std::min(best, ex * ex + ey * ey);
    }
  }
  return (inside ? 1 : -1) * std::sqrt(best);
}

// A square with centre (x, y) and half side h. Distance changes no faster than position, and a
// corner is h * sqrt(2) from the centre, so max bounds d over the whole square: d = 3 and h = 2
// give about 5.83. d must stay declared before max, whose initialiser reads it.
struct Cell {
  double x, y, h, d, max;
  Cell(double x_, double y_, double h_, const PointRings& rings)
      : x(x_), y(y_), h(h_), d(signed_distance(rings, x_, y_)), max(d + h_ * std::sqrt(2.0)) {}
  bool operator<(const Cell& o) const { return max < o.max; }
};

}  // namespace

bool enclose(const std::vector<Point2d>& p, float& cx, float& cy, float& r) {
  if (p.empty()) return false;
  for (const Point2d& q : p)
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  to_float(welzl(p), p, cx, cy, r);
  return true;
}

bool inscribe(const PointRings& rings, float& cx, float& cy, float& r) {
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
  // A zero side would stop the x += cell loop below from advancing.
  if (!(cell > 0)) return false;
  const double precision = std::max(w, h) * 1e-4;
  std::priority_queue<Cell> queue;
  const double half = cell / 2;
  // Squares as wide as the shorter side cover the box, the last perhaps overhanging: a 10 x 4 box
  // gets centres at x offsets 2, 6 and 10.
  for (double x = x0; x < x1; x += cell)
    for (double y = y0; y < y1; y += cell) queue.push(Cell(x + half, y + half, half, rings));
  // Start from the best of the box centre and the grid cells.
  Cell best(x0 + w / 2, y0 + h / 2, 0, rings);
  while (!queue.empty()) {
    const Cell c = queue.top();
    queue.pop();
    if (c.d > best.d) best = c;
    // A cell that cannot beat the best by more than precision is dropped unsplit. Splitting halves
    // the bound's margin, so the queue runs empty.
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
  // Rounding the centre to float can push it out of a very thin region.
  if (!(d > 0)) return false;
  r = static_cast<float>(d);
  if (static_cast<double>(r) > d) r = std::nextafter(r, 0.0f);
  return true;
}

}  // namespace detail
}  // namespace ovix
