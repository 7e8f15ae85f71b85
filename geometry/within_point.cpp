// `within` and `covered_by` of a point against a point, a line string, a ring, a polygon or a
// multi-polygon: Boost.Geometry's point equality and point-in-geometry classification.

#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/within.hpp>

#include "detail/point_in_areal.h"
#include "detail/widen.h"
#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/covered_by.h"
#include "meridex/geometry/within.h"

namespace meridex {
namespace geometry {

namespace {

template <typename A, typename B>
bool within_of(const A& a, const B& b) {
  return boost::geometry::within(detail::widen(a), detail::widen(b));
}
template <typename A, typename B>
bool covered_by_of(const A& a, const B& b) {
  return boost::geometry::covered_by(detail::widen(a), detail::widen(b));
}

// Integer points against rings and polygons: the exact winding walk on the geometry as it is
// (detail/point_in_areal.h), no widened copy.
bool within_of(const Point2i& p, const Ring2i& ring) { return detail::point_in_areal(p, ring) > 0; }
bool within_of(const Point2i& p, const Polygon2i& polygon) { return detail::point_in_areal(p, polygon) > 0; }
bool covered_by_of(const Point2i& p, const Ring2i& ring) { return detail::point_in_areal(p, ring) >= 0; }
bool covered_by_of(const Point2i& p, const Polygon2i& polygon) { return detail::point_in_areal(p, polygon) >= 0; }

}  // namespace

#define MERIDEX_DEFINE_WITHIN(A, B) \
  bool within(const A& a, const B& b) { return within_of(a, b); }
#define MERIDEX_DEFINE_COVERED_BY(A, B) \
  bool covered_by(const A& a, const B& b) { return covered_by_of(a, b); }

MERIDEX_CONTAINMENT_POINT_BOOST_PAIRS(MERIDEX_DEFINE_WITHIN, 2f)
MERIDEX_CONTAINMENT_POINT_BOOST_PAIRS(MERIDEX_DEFINE_WITHIN, 2i)
MERIDEX_CONTAINMENT_POINT_BOOST_PAIRS(MERIDEX_DEFINE_COVERED_BY, 2f)
MERIDEX_CONTAINMENT_POINT_BOOST_PAIRS(MERIDEX_DEFINE_COVERED_BY, 2i)
MERIDEX_DEFINE_COVERED_BY(Point2f, MultiPolygon2f)

}  // namespace geometry
}  // namespace meridex
