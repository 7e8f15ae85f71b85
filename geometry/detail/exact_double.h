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

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/ring.hpp>

#include "meridex/geometry/boost_adapt.h"

namespace meridex {
namespace geometry {
namespace detail {

// An allocator whose value-less construction leaves the element uninitialised, so that a copy is
// sized in one step and then written point by point, with no zeroing pass and no capacity check.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using ExactPoint = boost::geometry::model::d2::point_xy<double>;
using ExactLineString = boost::geometry::model::linestring<ExactPoint, std::vector, UninitialisedAllocator>;
// Counter-clockwise and open, as the library's rings.
using ExactRing = boost::geometry::model::ring<ExactPoint, false, false, std::vector, UninitialisedAllocator>;
using ExactPolygon =
    boost::geometry::model::polygon<ExactPoint, false, false, std::vector, std::vector, UninitialisedAllocator>;
using ExactMultiPolygon = boost::geometry::model::multi_polygon<ExactPolygon>;

template <typename Out, typename Points>
inline Out exact_points(const Points& points) {
  Out out;
  out.resize(points.size());
  ExactPoint* o = out.data();
  for (std::size_t i = 0; i < points.size(); ++i) o[i] = ExactPoint(points[i].x, points[i].y);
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
