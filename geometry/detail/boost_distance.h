#pragma once
// `distance` by Boost.Geometry, in double, rounded to float. A rotated rectangle takes part as
// its four-corner ring. Integer geometries are measured on double copies: Boost's strategies
// compute in the coordinate type, and integer differences and squares overflow near the int
// limits. Two geometries that are both made of segments get Boost's answer from a
// pruned search of their own (see segment_distance.h): Boost's is quadratic in practice. Include
// only in .cpp files: it pulls in Boost.Geometry's distance.

#include <type_traits>

#include "segment_distance.h"  // first: it sets the warnings Boost's headers are read with
#include <boost/geometry/algorithms/distance.hpp>
#include <boost/geometry/strategies/cartesian/distance_projected_point.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras_box_box.hpp>
#include <boost/geometry/strategies/cartesian/distance_pythagoras_point_box.hpp>
#include <boost/geometry/strategies/cartesian/distance_segment_box.hpp>
#include <boost/geometry/geometries/segment.hpp>

#include "widen.h"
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

// The form Boost measures: double copies of integer geometries, float ones as they are.
using WideSegment = boost::geometry::model::segment<WidePoint>;
inline WideSegment distance_form(const Segment2i& s) { return WideSegment(widen(s.first), widen(s.second)); }
// A box spans [x, x + w] by [y, y + h] with the sums taken in double: a far corner beyond the int
// range stays where it is instead of wrapping around as the 32-bit corner does.
inline WideBox distance_form(const Rect2i& r) {
  const double x = r.min_corner.x, y = r.min_corner.y, w = r.size.w, h = r.size.h;
  return WideBox(WidePoint(x, y), WidePoint(x + w, y + h));
}
template <typename Geometry>
inline decltype(auto) distance_form(const Geometry& g) {
  if constexpr (std::is_integral_v<typename boost::geometry::coordinate_type<Geometry>::type>) {
    return widen(g);
  } else {
    return (g);  // a reference: float geometries are not copied
  }
}

// The geometries that are chains of segments on both sides of a pair.
template <typename T>
struct is_segment_chain : std::false_type {};
#define MERIDEX_SEGMENT_CHAIN(T) \
  template <>                    \
  struct is_segment_chain<T> : std::true_type {};
MERIDEX_SEGMENT_CHAIN(LineString2f)
MERIDEX_SEGMENT_CHAIN(LineString2i)
MERIDEX_SEGMENT_CHAIN(Ring2f)
MERIDEX_SEGMENT_CHAIN(Ring2i)
MERIDEX_SEGMENT_CHAIN(Polygon2f)
MERIDEX_SEGMENT_CHAIN(Polygon2i)
MERIDEX_SEGMENT_CHAIN(MultiPolygon2f)
MERIDEX_SEGMENT_CHAIN(MultiPolygon2i)
#undef MERIDEX_SEGMENT_CHAIN

template <typename A, typename B>
double chain_distance(const A& a, const B& b) {
  double result = 0.0;
  if (segment_distance::usable(a) && segment_distance::usable(b) &&
      segment_distance::distance<typename boost::geometry::point_type<A>::type>(a, b, result)) {
    return result;
  }
  return boost::geometry::distance(distance_form(a), distance_form(b));
}

template <typename FormA, typename FormB>
float measure_forms(const FormA& ba, const FormB& bb) {
  using BA = std::decay_t<decltype(ba)>;
  using BB = std::decay_t<decltype(bb)>;
  if constexpr (is_segment_chain<BA>::value && is_segment_chain<BB>::value) {
    return static_cast<float>(chain_distance(ba, bb));
  } else {
    return static_cast<float>(boost::geometry::distance(distance_form(ba), distance_form(bb)));
  }
}

// A rotated rectangle whose corners leave the 32-bit range is measured as its widened ring.
template <typename G>
inline bool fits_int(const G&) {
  return true;
}
inline bool fits_int(const RotateRect2i& rect) { return wide_corners(rect).fit_int(); }

template <typename A, typename B>
float boost_distance(const A& a, const B& b) {
  if constexpr (std::is_same_v<A, RotateRect2i> && std::is_same_v<B, RotateRect2i>) {
    if (!fits_int(a) || !fits_int(b)) return measure_forms(widen(a), widen(b));
  } else if constexpr (std::is_same_v<A, RotateRect2i>) {
    if (!fits_int(a)) return measure_forms(widen(a), boost_form(b));
  } else if constexpr (std::is_same_v<B, RotateRect2i>) {
    if (!fits_int(b)) return measure_forms(boost_form(a), widen(b));
  }
  return measure_forms(boost_form(a), boost_form(b));
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex

#define MERIDEX_DEFINE_BOOST_DISTANCE(A, B) \
  float distance(const A& a, const B& b) { return detail::boost_distance(a, b); }
