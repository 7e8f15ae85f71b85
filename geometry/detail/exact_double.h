#pragma once
// Exact double copies of float geometries for Boost.Geometry's relate algorithms (within,
// covered_by, crosses, touches, overlaps).
//
// Why: Boost's comparisons are tolerant, and the tolerance is the epsilon of the coordinate
// type, scaled by the magnitude of the coordinates. For float points at 60 that is about 1e-5:
// a line string passing 5e-7 beside a polygon's vertex is taken to pass through it, and the
// turns built on that (where the line enters, which side it leaves to) contradict the rest of
// the relate, which then drops the crossing. Widening the calculation type does not help, since
// the tolerance follows the point type. Every float converts to double exactly, so the copies
// are the same geometries, judged with double's tolerance (1e-16 relative), far below any float
// spacing. Integer geometries are compared exactly by Boost and pass unchanged.
// Include only in .cpp files: it pulls in Boost.Geometry's model types.

#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/ring.hpp>

#include "meridex/geometry/boost_adapt.h"

namespace meridex {
namespace geometry {
namespace detail {

using ExactPoint = boost::geometry::model::d2::point_xy<double>;
using ExactLineString = boost::geometry::model::linestring<ExactPoint>;
// Counter-clockwise and open, as the library's rings.
using ExactRing = boost::geometry::model::ring<ExactPoint, false, false>;
using ExactPolygon = boost::geometry::model::polygon<ExactPoint, false, false>;
using ExactMultiPolygon = boost::geometry::model::multi_polygon<ExactPolygon>;

template <typename Out, typename Points>
inline Out exact_points(const Points& points) {
  Out out;
  out.reserve(points.size());
  for (const auto& p : points) out.emplace_back(p.x, p.y);
  return out;
}

// Float geometries become their double copies; everything else is passed on as it is.
template <typename Geometry>
inline const Geometry& exact(const Geometry& g) {
  return g;
}
inline ExactLineString exact(const LineString2f& g) { return exact_points<ExactLineString>(g); }
inline ExactRing exact(const Ring2f& g) { return exact_points<ExactRing>(g); }
inline ExactPolygon exact(const Polygon2f& g) {
  ExactPolygon out;
  out.outer() = exact_points<ExactRing>(g.outer);
  out.inners().reserve(g.inners.size());
  for (const auto& inner : g.inners) out.inners().push_back(exact_points<ExactRing>(inner));
  return out;
}
inline ExactMultiPolygon exact(const MultiPolygon2f& g) {
  ExactMultiPolygon out;
  out.reserve(g.size());
  for (const auto& p : g) out.push_back(exact(p));
  return out;
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex
