// Shape features of regions given as rings or polygons: circularity, roundness, convexity,
// compactness, orientation and rectangularity, all from exact polygon moments.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "meridex/geometry/hull.h"
#include "ovix/shape/geometry_ops.h"

namespace ovix {
namespace {

namespace mg = meridex::geometry;

struct P {
  double x, y;
};
using Ring = std::vector<P>;

// The rings of a supported region, outer first, each without a repeated closing point.
template <class R>
Ring ring_of(const R& r) {
  Ring out;
  out.reserve(r.size());
  for (const auto& p : r) out.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  if (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y) out.pop_back();
  return out;
}

bool region_rings(const mg::IGeometry& g, std::vector<Ring>& rings) {
  rings.clear();
  switch (g.type()) {
    case mg::IGeometry::kRing2f: rings.push_back(ring_of(static_cast<const mg::Ring2f&>(g))); return true;
    case mg::IGeometry::kRing2i: rings.push_back(ring_of(static_cast<const mg::Ring2i&>(g))); return true;
    case mg::IGeometry::kPolygon2f: {
      const auto& p = static_cast<const mg::Polygon2f&>(g);
      rings.push_back(ring_of(p.outer));
      for (const auto& h : p.inners) rings.push_back(ring_of(h));
      return true;
    }
    case mg::IGeometry::kPolygon2i: {
      const auto& p = static_cast<const mg::Polygon2i&>(g);
      rings.push_back(ring_of(p.outer));
      for (const auto& h : p.inners) rings.push_back(ring_of(h));
      return true;
    }
    default: return false;
  }
}

// Area moments of a region: holes subtract whatever their orientation.
struct AreaMoments {
  double m00 = 0, m10 = 0, m01 = 0, m20 = 0, m11 = 0, m02 = 0;
};

AreaMoments ring_moments(const Ring& r) {
  AreaMoments m;
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const P a = r[i], b = r[(i + 1) % n];
    const double c = a.x * b.y - b.x * a.y;
    m.m00 += c;
    m.m10 += c * (a.x + b.x);
    m.m01 += c * (a.y + b.y);
    m.m20 += c * (a.x * a.x + a.x * b.x + b.x * b.x);
    m.m11 += c * (2 * a.x * a.y + a.x * b.y + b.x * a.y + 2 * b.x * b.y);
    m.m02 += c * (a.y * a.y + a.y * b.y + b.y * b.y);
  }
  m.m00 /= 2;
  m.m10 /= 6;
  m.m01 /= 6;
  m.m20 /= 12;
  m.m11 /= 24;
  m.m02 /= 12;
  if (m.m00 < 0) {
    m.m00 = -m.m00, m.m10 = -m.m10, m.m01 = -m.m01, m.m20 = -m.m20, m.m11 = -m.m11, m.m02 = -m.m02;
  }
  return m;
}

AreaMoments region_moments(const std::vector<Ring>& rings) {
  AreaMoments t;
  for (size_t k = 0; k < rings.size(); ++k) {
    const AreaMoments m = ring_moments(rings[k]);
    const double s = k == 0 ? 1.0 : -1.0;
    t.m00 += s * m.m00, t.m10 += s * m.m10, t.m01 += s * m.m01;
    t.m20 += s * m.m20, t.m11 += s * m.m11, t.m02 += s * m.m02;
  }
  return t;
}

// Rings and moments of a region with positive area; false otherwise.
bool prepare(const mg::IGeometry& g, std::vector<Ring>& rings, AreaMoments& m) {
  if (!region_rings(g, rings) || rings[0].size() < 3) return false;
  m = region_moments(rings);
  return m.m00 > 0 && std::isfinite(m.m00);
}

double ring_length(const Ring& r) {
  double l = 0;
  for (size_t i = 0; i < r.size(); ++i) l += std::hypot(r[(i + 1) % r.size()].x - r[i].x, r[(i + 1) % r.size()].y - r[i].y);
  return r.size() > 1 ? l : 0.0;
}

double circularity_of(const mg::IGeometry& g) {
  std::vector<Ring> rings;
  AreaMoments m;
  if (!prepare(g, rings, m)) return -1.0;
  const double cx = m.m10 / m.m00, cy = m.m01 / m.m00;
  double max2 = 0;
  for (const auto& r : rings)
    for (const auto& p : r) max2 = std::max(max2, (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy));
  return std::min(1.0, m.m00 / (M_PI * max2));
}

// Principal angle of the central second moments, in (-pi/2, pi/2].
double principal_angle(const AreaMoments& m) {
  const double cx = m.m10 / m.m00, cy = m.m01 / m.m00;
  const double mu20 = m.m20 / m.m00 - cx * cx, mu02 = m.m02 / m.m00 - cy * cy, mu11 = m.m11 / m.m00 - cx * cy;
  return 0.5 * std::atan2(2 * mu11, mu20 - mu02);
}

// Area of ring r inside the convex, counter-clockwise polygon clip (Sutherland-Hodgman).
double clipped_area(const Ring& r, const Ring& clip) {
  Ring cur = r;
  for (size_t e = 0; e < clip.size() && !cur.empty(); ++e) {
    const P a = clip[e], b = clip[(e + 1) % clip.size()];
    auto side = [&](const P& p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    Ring next;
    for (size_t i = 0; i < cur.size(); ++i) {
      const P p = cur[i], q = cur[(i + 1) % cur.size()];
      const double sp = side(p), sq = side(q);
      if (sp >= 0) next.push_back(p);
      if ((sp >= 0) != (sq >= 0)) {
        const double t = sp / (sp - sq);
        next.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    cur.swap(next);
  }
  return cur.size() < 3 ? 0.0 : ring_moments(cur).m00;
}

}  // namespace

double circularity(const mg::IGeometry& region) { return circularity_of(region); }
double circularity_geom(const mg::IGeometry& geom) { return circularity_of(geom); }

bool roundness(const mg::IGeometry& region, double& distance, double& sigma, double& round, double& sides) {
  std::vector<Ring> rings;
  AreaMoments m;
  if (!prepare(region, rings, m)) return false;
  const double cx = m.m10 / m.m00, cy = m.m01 / m.m00;
  // The boundary densified to steps of at most one unit, so that long edges weigh by length.
  std::vector<double> d;
  for (const auto& r : rings) {
    for (size_t i = 0; i < r.size(); ++i) {
      const P a = r[i], b = r[(i + 1) % r.size()];
      const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)))));
      for (int k = 0; k < steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        d.push_back(std::hypot(a.x + t * (b.x - a.x) - cx, a.y + t * (b.y - a.y) - cy));
      }
    }
  }
  double mean = 0;
  for (double v : d) mean += v;
  mean /= static_cast<double>(d.size());
  double var = 0;
  for (double v : d) var += (v - mean) * (v - mean);
  var /= static_cast<double>(d.size());
  distance = mean;
  sigma = std::sqrt(var);
  round = 1.0 - sigma / mean;
  sides = sigma > 0 ? 1.4111 * std::pow(mean / sigma, 0.4724) : std::numeric_limits<double>::infinity();
  return true;
}

double convexity(const mg::IGeometry& region) {
  std::vector<Ring> rings;
  AreaMoments m;
  if (!prepare(region, rings, m)) return -1.0;
  mg::Ring2f outer;
  for (const auto& p : rings[0]) outer.push_back(mg::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)));
  mg::Ring2f hull;
  mg::convex_hull(outer, hull);
  const double hull_area = ring_moments(ring_of(hull)).m00;
  if (!(hull_area > 0)) return -1.0;
  return std::min(1.0, m.m00 / hull_area);
}

double compactness(const mg::IGeometry& region) {
  std::vector<Ring> rings;
  AreaMoments m;
  if (!prepare(region, rings, m)) return -1.0;
  double l = 0;
  for (const auto& r : rings) l += ring_length(r);
  return std::max(1.0, l * l / (4 * M_PI * m.m00));
}

bool orientation(const mg::IGeometry& region, mg::Radian& res) {
  std::vector<Ring> rings;
  AreaMoments m;
  if (!prepare(region, rings, m)) return false;
  const double cx = m.m10 / m.m00, cy = m.m01 / m.m00;
  double phi = principal_angle(m);
  const double c = std::cos(phi), s = std::sin(phi);
  double far2 = -1, far_u = 0;
  for (const auto& p : rings[0]) {
    const double dx = p.x - cx, dy = p.y - cy, d2 = dx * dx + dy * dy;
    if (d2 > far2) far2 = d2, far_u = c * dx + s * dy;
  }
  if (far_u < 0) phi += phi > 0 ? -M_PI : M_PI;
  res = mg::Radian(static_cast<float>(phi));
  return true;
}

double rectangularity(const mg::IGeometry& region) {
  std::vector<Ring> rings;
  AreaMoments m;
  if (!region_rings(region, rings)) return -1.0;
  if (!prepare(region, rings, m)) return 0.0;
  const double cx = m.m10 / m.m00, cy = m.m01 / m.m00;
  const double mu20 = m.m20 / m.m00 - cx * cx, mu02 = m.m02 / m.m00 - cy * cy, mu11 = m.m11 / m.m00 - cx * cy;
  const double phi = principal_angle(m);
  const double c = std::cos(phi), s = std::sin(phi);
  // Variances along and across the principal axis; a w x h rectangle has w^2 / 12 and h^2 / 12.
  const double lu = c * c * mu20 + 2 * c * s * mu11 + s * s * mu02;
  const double lv = s * s * mu20 - 2 * c * s * mu11 + c * c * mu02;
  if (!(lu > 0) || !(lv > 0)) return 0.0;
  // Sides in the moments' ratio, scaled to the region's area.
  double w = std::sqrt(12 * lu), h = std::sqrt(12 * lv);
  const double k = std::sqrt(m.m00 / (w * h));
  w *= k / 2;
  h *= k / 2;
  const Ring rect = {{cx - c * w + s * h, cy - s * w - c * h},
                     {cx + c * w + s * h, cy + s * w - c * h},
                     {cx + c * w - s * h, cy + s * w + c * h},
                     {cx - c * w - s * h, cy - s * w + c * h}};
  double inside = 0;
  for (size_t i = 0; i < rings.size(); ++i) inside += (i == 0 ? 1 : -1) * clipped_area(rings[i], rect);
  const double rect_area = 4 * w * h;
  const double xor_area = m.m00 + rect_area - 2 * inside;
  return std::max(0.0, std::min(1.0, 1.0 - xor_area / m.m00));
}

}  // namespace ovix
