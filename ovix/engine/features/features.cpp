// Shape features of regions bounded by rings, from exact polygon moments taken about a vertex of
// the region (so that far coordinates lose no precision).

#include "engine/features/features.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "meridex/geometry/point_chains.h"

namespace ovix {
namespace detail {
namespace {

namespace mg = meridex::geometry;

// Turns integer or float rings into a Boundary of double points and derives shape measures from
// it. The append functions fill the Boundary; area_moments then sums ring_raw over its rings about
// one shared origin, with holes subtracted. The feature functions start from those moments and
// test has_area before dividing by the area. Rings are closed by index wrap-around, so a stored
// ring must not repeat its first point at the end.
template <class R>
void append(const R& ring, bool hole, Boundary& out) {
  BoundaryRing r;
  r.hole = hole;
  r.points.reserve(ring.size());
  for (const auto& p : ring) r.points.emplace_back(static_cast<double>(p.x), static_cast<double>(p.y));
  // Drops one repeated closing point, so (0,0), (4,0), (0,3), (0,0) is stored as three points. The
  // size test keeps a ring of a single point from becoming empty.
  if (r.points.size() > 1 && r.points.front().x == r.points.back().x && r.points.front().y == r.points.back().y)
    r.points.pop_back();
  out.push_back(std::move(r));
}

template <class P>
void append_poly(const P& polygon, Boundary& out) {
  append(polygon.outer, false, out);
  for (const auto& h : polygon.inners) append(h, true, out);
}

// Raw moments of one ring about the origin o, positive whatever the ring's orientation.
struct Raw {
  double m00 = 0, m10 = 0, m01 = 0, m20 = 0, m11 = 0, m02 = 0;
};

// Sums signed triangles between the origin and each edge; c is twice such a triangle's area. The
// unit square taken about its corner gives m00 = 1, m10 = 1/2, m20 = 1/3 and m11 = 1/4.
Raw ring_raw(const std::vector<Point2d>& r, const Point2d& o) {
  Raw m;
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const double ax = r[i].x - o.x, ay = r[i].y - o.y;
    const double bx = r[(i + 1) % n].x - o.x, by = r[(i + 1) % n].y - o.y;
    const double c = ax * by - bx * ay;
    m.m00 += c;
    m.m10 += c * (ax + bx);
    m.m01 += c * (ay + by);
    m.m20 += c * (ax * ax + ax * bx + bx * bx);
    m.m11 += c * (2 * ax * ay + ax * by + bx * ay + 2 * bx * by);
    m.m02 += c * (ay * ay + ay * by + by * by);
  }
  // One sign, taken from the area, is applied to all six sums. A clockwise ring negates them
  // together, so flipping them one by one would spoil moments that are rightly negative.
  const double s = m.m00 < 0 ? -1.0 : 1.0;
  m.m00 *= s / 2;
  m.m10 *= s / 6;
  m.m01 *= s / 6;
  m.m20 *= s / 12;
  m.m11 *= s / 24;
  m.m02 *= s / 12;
  return m;
}

// The rings of a region must share this origin, or their raw moments could not be added.
Point2d origin_of(const Boundary& region) {
  for (const BoundaryRing& r : region)
    if (!r.points.empty()) return r.points.front();
  return Point2d();
}

// NaN fails the first test and infinity the second.
bool has_area(const AreaMoments& m) { return m.area > 0 && std::isfinite(m.area); }

double ring_length(const std::vector<Point2d>& r) {
  if (r.size() < 2) return 0.0;
  double l = 0;
  // The wrap-around adds the closing edge, so a two-point ring is counted there and back: (0,0),
  // (3,4) gives 10.
  for (size_t i = 0; i < r.size(); ++i) {
    const Point2d& a = r[i];
    const Point2d& b = r[(i + 1) % r.size()];
    l += std::hypot(b.x - a.x, b.y - a.y);
  }
  return l;
}

// The area of ring r inside the convex, counter-clockwise polygon clip.
double clipped_area(const std::vector<Point2d>& r, const std::vector<Point2d>& clip) {
  const std::vector<Point2d> cur = mg::clip_to_convex(r, clip);
  // The area does not depend on the origin; a corner of clip keeps the coordinates small. ring_raw
  // makes the result non-negative whichever way r runs.
  return cur.size() < 3 ? 0.0 : ring_raw(cur, clip.front()).m00;
}

}  // namespace

void append_ring(const mg::Ring2i& ring, bool hole, Boundary& out) { append(ring, hole, out); }
void append_ring(const mg::Ring2f& ring, bool hole, Boundary& out) { append(ring, hole, out); }
void append_polygon(const mg::Polygon2i& polygon, Boundary& out) { append_poly(polygon, out); }
void append_polygon(const mg::Polygon2f& polygon, Boundary& out) { append_poly(polygon, out); }

AreaMoments area_moments(const Boundary& region) {
  const Point2d o = origin_of(region);
  Raw t;
  for (const BoundaryRing& r : region) {
    if (r.points.size() < 3) continue;
    const Raw m = ring_raw(r.points, o);
    // ring_raw gives positive areas, so the hole flag alone decides the sign.
    const double s = r.hole ? -1.0 : 1.0;
    t.m00 += s * m.m00, t.m10 += s * m.m10, t.m01 += s * m.m01;
    t.m20 += s * m.m20, t.m11 += s * m.m11, t.m02 += s * m.m02;
  }
  AreaMoments a;
  a.area = t.m00;
  // Without positive area the centre and second moments stay zero, so callers must check the area
  // first.
  if (!(t.m00 > 0)) return a;
  const double x = t.m10 / t.m00, y = t.m01 / t.m00;
  a.cx = o.x + x;
  a.cy = o.y + y;
  // Shifts the moments to the centre: for the unit square 1/3 - 1/2 * 1/2 = 1/12. The origin is
  // added back to the centre alone, since central moments do not depend on position.
  a.mu20 = t.m20 - x * t.m10;
  a.mu11 = t.m11 - x * t.m01;
  a.mu02 = t.m02 - y * t.m01;
  return a;
}

PrincipalAxes principal_axes(double mu20, double mu11, double mu02) {
  PrincipalAxes p;
  // Half the gap between the eigenvalues, which lie at the mean plus and minus r. For 5, 2, 2 the
  // mean is 3.5 and r is 2.5, so major is 6, minor 1 and the angle about 0.46.
  const double r = std::hypot((mu20 - mu02) / 2, mu11);
  p.major = (mu20 + mu02) / 2 + r;
  // Rounding could leave a tiny negative value for a region that is nearly a line.
  p.minor = std::max((mu20 + mu02) / 2 - r, 0.0);
  p.angle = 0.5 * std::atan2(2 * mu11, mu20 - mu02);
  // atan2 yields -pi for a mu11 of negative zero with mu20 < mu02; this folds the result onto
  // pi/2.
  if (p.angle <= -M_PI / 2) p.angle += M_PI;
  return p;
}

double circularity(const Boundary& region) {
  const AreaMoments m = area_moments(region);
  if (!has_area(m)) return -1.0;
  // Vertices suffice, since the distance to a point peaks at an end of an edge. A square of side 2
  // has max2 = 2 and gives 4 / (2 * pi), about 0.64.
  double max2 = 0;
  for (const BoundaryRing& r : region)
    for (const Point2d& p : r.points) max2 = std::max(max2, (p.x - m.cx) * (p.x - m.cx) + (p.y - m.cy) * (p.y - m.cy));
  return std::min(1.0, m.area / (M_PI * max2));
}

double compactness(const Boundary& region) {
  const AreaMoments m = area_moments(region);
  if (!has_area(m)) return -1.0;
  double l = 0;
  // Outlines of holes lengthen l while their areas reduce m.area, so both raise the result.
  for (const BoundaryRing& r : region) l += ring_length(r.points);
  return std::max(1.0, l * l / (4 * M_PI * m.area));
}

bool roundness(const Boundary& region, Roundness& out) {
  const AreaMoments m = area_moments(region);
  if (!has_area(m)) return false;
  std::vector<double> d;
  for (const BoundaryRing& ring : region) {
    const std::vector<Point2d>& r = ring.points;
    for (size_t i = 0; i < r.size(); ++i) {
      const Point2d a = r[i], b = r[(i + 1) % r.size()];
      // Steps follow the larger of the x and y spans: (0,0) to (3,4) gets four samples, 1.25
      // apart. The end point is left to the next edge, so a vertex is not sampled twice.
      const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)))));
      for (int k = 0; k < steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        d.push_back(std::hypot(a.x + t * (b.x - a.x) - m.cx, a.y + t * (b.y - a.y) - m.cy));
      }
    }
  }
  double mean = 0;
  for (double v : d) mean += v;
  // d is not empty here: positive area needs a ring of three or more points.
  mean /= static_cast<double>(d.size());
  double var = 0;
  for (double v : d) var += (v - mean) * (v - mean);
  var /= static_cast<double>(d.size());
  out.distance = mean;
  out.sigma = std::sqrt(var);
  out.round = 1.0 - out.sigma / mean;
  // A mean of 10 with sigma 1 gives round = 0.9 and about 4.19 sides.
  out.sides = out.sigma > 0 ? 1.4111 * std::pow(mean / out.sigma, 0.4724) : std::numeric_limits<double>::infinity();
  return true;
}

double convexity(const Boundary& region, const Boundary& hull) {
  const AreaMoments m = area_moments(region);
  const double hull_area = area_moments(hull).area;
  if (!has_area(m) || !(hull_area > 0)) return -1.0;
  // Capped because rounding can make the hull's area come out slightly below the region's.
  return std::min(1.0, m.area / hull_area);
}

double rectangularity(const Boundary& region) {
  const AreaMoments m = area_moments(region);
  if (!has_area(m)) return 0.0;
  const double phi = principal_axes(m.mu20, m.mu11, m.mu02).angle;
  const double c = std::cos(phi), s = std::sin(phi);
  // Variances along and across the principal axis; a w x h rectangle has w^2 / 12 and h^2 / 12.
  const double lu = (c * c * m.mu20 + 2 * c * s * m.mu11 + s * s * m.mu02) / m.area;
  const double lv = (s * s * m.mu20 - 2 * c * s * m.mu11 + c * c * m.mu02) / m.area;
  // Both must be positive, as w * h is a divisor below.
  if (!(lu > 0) || !(lv > 0)) return 0.0;
  // Sides in the moments' ratio, scaled to the region's area.
  double w = std::sqrt(12 * lu), h = std::sqrt(12 * lv);
  // Makes the rectangle's area equal the region's. The next two lines also halve the sides, so w
  // and h are half sides from there on.
  const double k = std::sqrt(m.area / (w * h));
  w *= k / 2;
  h *= k / 2;
  const double cx = m.cx, cy = m.cy;
  // Counter-clockwise order, which clipped_area requires of its clip polygon.
  const std::vector<Point2d> rect = {{cx - c * w + s * h, cy - s * w - c * h},
                                     {cx + c * w + s * h, cy + s * w - c * h},
                                     {cx + c * w - s * h, cy + s * w + c * h},
                                     {cx - c * w - s * h, cy - s * w + c * h}};
  double inside = 0;
  for (const BoundaryRing& r : region)
    if (r.points.size() >= 3) inside += (r.hole ? -1 : 1) * clipped_area(r.points, rect);
  // Area of the region plus that of the rectangle, 4 * w * h, less twice their overlap. With both
  // areas 8 and an overlap of 6 this is 4, and the result is 0.5.
  const double xor_area = m.area + 4 * w * h - 2 * inside;
  return std::max(0.0, std::min(1.0, 1.0 - xor_area / m.area));
}

}  // namespace detail
}  // namespace ovix
