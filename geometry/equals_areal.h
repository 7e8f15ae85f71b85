#pragma once
// Topological equality of line strings and areal geometries, for the translation units that
// instantiate it.

#include <boost/geometry/algorithms/convert.hpp>
#include <boost/geometry/algorithms/equals.hpp>
#include <boost/geometry/algorithms/is_valid.hpp>
#include <boost/geometry/algorithms/relate.hpp>

#include "meridex/geometry/boost_adapt.h"
#include "detail/widen.h"
#include "meridex/geometry/equals.h"

namespace meridex {
namespace geometry {
namespace detail {

// Boost's relate takes no boxes; a box takes part there as its four-corner ring.
template <typename Geometry>
inline const Geometry& relate_operand(const Geometry& geometry) {
  return geometry;
}
inline Ring2f relate_operand(const Rect2f& rect) { return rect.to_ring(); }
inline Ring2i relate_operand(const Rect2i& rect) { return rect.to_ring(); }
inline WideRing relate_operand(const WideBox& box) {
  WideRing ring;
  boost::geometry::convert(box, ring);
  return ring;
}

// DE-9IM equality: the interiors meet and neither geometry has a point outside the other.
using EqualsMask = boost::geometry::de9im::static_mask<'T', '*', 'F', '*', '*', 'F', 'F', 'F', '*'>;

// Boost.Geometry (1.74 and 1.81 alike) decides areal equality by comparing the sorted edge directions of both
// geometries, after a quick check that their areas are equal. That check compares the two
// double shoelace sums exactly (relative double epsilon), and the rounding of the sum depends on
// the vertex the rings start at: with float coordinates a polygon and the same polygon with
// its rings started at other vertices are then reported unequal. Only this negative answer can
// be wrong, so for valid geometries it is confirmed with the DE-9IM equality of the two point
// sets (relate is not meaningful for invalid ones, which keep Boost's answer).
template <typename Geometry1, typename Geometry2>
bool areal_equals(const Geometry1& a, const Geometry2& b) {
  if (boost::geometry::equals(a, b)) return true;
  if (!boost::geometry::is_valid(a) || !boost::geometry::is_valid(b)) return false;
  return boost::geometry::relate(relate_operand(a), relate_operand(b), EqualsMask());
}

template <typename Geometry>
inline const Geometry& areal_operand(const Geometry& geometry) {
  return geometry;
}
inline Ring2f areal_operand(const RotateRect2f& rect) { return rect.to_ring(); }
// The integer one widened at once: its corners may lie beyond the 32-bit range.
inline WideRing areal_operand(const RotateRect2i& rect) { return widen(rect); }

// Line strings have no such shortcut: Boost compares them by relate directly.
inline bool topological_equals(const LineString2f& a, const LineString2f& b) { return boost::geometry::equals(a, b); }
inline bool topological_equals(const WideLineString& a, const WideLineString& b) { return boost::geometry::equals(a, b); }
template <typename Geometry1, typename Geometry2>
inline bool topological_equals(const Geometry1& a, const Geometry2& b) {
  return areal_equals(a, b);
}

}  // namespace detail
}  // namespace geometry
}  // namespace meridex

// A rotated rectangle takes part as its four-corner ring; integer geometries are widened
// (detail/widen.h).
#define MERIDEX_DEFINE_TOPOLOGICAL_EQUALS(A, B)                                                 \
  bool equals(const A& a, const B& b) {                                                         \
    return detail::topological_equals(detail::widen(detail::areal_operand(a)),                  \
                                      detail::widen(detail::areal_operand(b)));                 \
  }
