#pragma once
// `distance` by Boost.Geometry, in double, rounded to float. A rotated rectangle takes part as
// its four-corner ring. Include only in .cpp files: it pulls in Boost.Geometry's distance.

#include <boost/geometry/algorithms/distance.hpp>
#include <boost/geometry/strategies/cartesian/distance_projected_point.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras_box_box.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras_point_box.hpp>
#include <boost/geometry/strategies/cartesian/distance_segment_box.hpp>

#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/distance.h"

namespace meridex {
namespace geometry {
namespace detail {

inline Ring2f boost_form(const RotateRect2f& rect) { return rect.to_ring(); }
inline Ring2i boost_form(const RotateRect2i& rect) { return rect.to_ring(); }
template <typename Geometry>
inline const Geometry& boost_form(const Geometry& g) {
  return g;
}

template <typename A, typename B>
float boost_distance(const A& a, const B& b) {
  return static_cast<float>(boost::geometry::distance(boost_form(a), boost_form(b)));
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex

#define MERIDEX_DEFINE_BOOST_DISTANCE(A, B) \
  float distance(const A& a, const B& b) { return detail::boost_distance(a, b); }
