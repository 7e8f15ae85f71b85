// Shape features of regions given as rings or polygons: circularity, roundness, convexity,
// compactness, orientation and rectangularity, all from exact polygon moments.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "meridex/geometry/hull.h"
#include "ovix/shape/geometry_ops.h"
#include "engine/features/features.h"

namespace ovix {
namespace {

namespace mg = meridex::geometry;
using detail::AreaMoments;
using detail::Boundary;

// The boundary of a supported region, outer ring first.
bool region_boundary(const mg::IGeometry& g, Boundary& out) {
  // Clearing here lets a caller pass a boundary that already holds rings, as rectangularity does
  // when it fills the same one twice.
  out.clear();
  switch (g.type()) {
    case mg::IGeometry::kRing2f:
      detail::append_ring(static_cast<const mg::Ring2f&>(g), false, out);
      return true;
    case mg::IGeometry::kRing2i:
      detail::append_ring(static_cast<const mg::Ring2i&>(g), false, out);
      return true;
    case mg::IGeometry::kPolygon2f:
      detail::append_polygon(static_cast<const mg::Polygon2f&>(g), out);
      return true;
    case mg::IGeometry::kPolygon2i:
      detail::append_polygon(static_cast<const mg::Polygon2i&>(g), out);
      return true;
    default:
      return false;
  }
}

// The boundary and moments of a region with positive area; false otherwise.
bool prepare(const mg::IGeometry& g, Boundary& b, AreaMoments& m) {
  // The size test relies on the short circuit, since b[0] is read only after region_boundary has
  // succeeded.
  if (!region_boundary(g, b) || b[0].points.size() < 3) return false;
  m = detail::area_moments(b);
  // A NaN area fails the first comparison and an infinite one the second, so later ratios start
  // from a finite, positive area.
  return m.area > 0 && std::isfinite(m.area);
}

double circularity_of(const mg::IGeometry& g) {
  Boundary b;
  AreaMoments m;
  return prepare(g, b, m) ? detail::circularity(b) : -1.0;
}

}  // namespace

double circularity(const mg::IGeometry& region) { return circularity_of(region); }
double circularity_geom(const mg::IGeometry& geom) { return circularity_of(geom); }

// The four outputs are written only after both steps succeed, so on false they keep the caller's
// values.
bool roundness(const mg::IGeometry& region, double& distance, double& sigma, double& round, double& sides) {
  Boundary rings;
  AreaMoments m;
  detail::Roundness r;
  if (!prepare(region, rings, m) || !detail::roundness(rings, r)) return false;
  distance = r.distance;
  sigma = r.sigma;
  round = r.round;
  sides = r.sides;
  return true;
}

double convexity(const mg::IGeometry& region) {
  Boundary rings;
  AreaMoments m;
  if (!prepare(region, rings, m)) return -1.0;
  mg::Ring2f outer;
  // The hull works on float rings, so the double coordinates are narrowed here. Only the outer
  // ring is needed, because holes lie inside it and cannot widen the hull.
  for (const auto& p : rings[0].points) outer.push_back(mg::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)));
  mg::Ring2f hull;
  mg::convex_hull(outer, hull);
  Boundary hull_boundary;
  detail::append_ring(hull, false, hull_boundary);
  return detail::convexity(rings, hull_boundary);
}

double compactness(const mg::IGeometry& region) {
  Boundary b;
  AreaMoments m;
  return prepare(region, b, m) ? detail::compactness(b) : -1.0;
}

bool orientation(const mg::IGeometry& region, mg::Radian& res) {
  Boundary rings;
  AreaMoments m;
  if (!prepare(region, rings, m)) return false;
  double phi = detail::principal_axes(m.mu20, m.mu11, m.mu02).angle;
  const double c = std::cos(phi), s = std::sin(phi);
  // Starting at -1 makes the first vertex win even at distance 0, and the strict comparison below
  // keeps the earliest of equally far vertices.
  double far2 = -1, far_u = 0;
  for (const auto& p : rings[0].points) {
    const double dx = p.x - m.cx, dy = p.y - m.cy, d2 = dx * dx + dy * dy;
    if (d2 > far2) far2 = d2, far_u = c * dx + s * dy;
  }
  // An axis fits two opposite directions; the one pointing towards the farthest outer vertex is
  // taken. With phi = 0.5 and far_u negative the result is 0.5 - pi, about -2.64. Subtracting from
  // positive angles and adding to the others keeps the result within [-pi, pi].
  if (far_u < 0) phi += phi > 0 ? -M_PI : M_PI;
  res = mg::Radian(static_cast<float>(phi));
  return true;
}

double rectangularity(const mg::IGeometry& region) {
  Boundary b;
  AreaMoments m;
  // The separate boundary call tells two failures apart: -1 for an unsupported geometry type, 0
  // for a supported one without usable area.
  if (!region_boundary(region, b)) return -1.0;
  if (!prepare(region, b, m)) return 0.0;
  return detail::rectangularity(b);
}

}  // namespace ovix
