#pragma once
// Definitions of the disjoint/intersects pairs that Boost.Geometry answers, for the translation
// units that instantiate them (split by first argument so that they compile in parallel).

// Boost's point_on_border leaves its output point unset for an empty geometry and reports so;
// GCC cannot follow that through the inlined side test (a false positive at -O3).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry/algorithms/disjoint.hpp>
#pragma GCC diagnostic pop

#include "meridex/geometry/boost_adapt.h"
#include "detail/widen.h"
#include "meridex/geometry/disjoint.h"
#include "meridex/geometry/intersects.h"

namespace meridex {
namespace geometry {
namespace detail {

// Boost sees a registered geometry as it is and a rotated rectangle as its four-corner ring.
template <typename Geometry>
inline const Geometry& boost_operand(const Geometry& geometry) {
  return geometry;
}
inline Ring2f boost_operand(const RotateRect2f& rect) { return rect.to_ring(); }
inline Ring2i boost_operand(const RotateRect2i& rect) { return rect.to_ring(); }

}  // namespace detail
}  // namespace geometry
}  // namespace meridex

// Integer geometries are widened (detail/widen.h).
#define MERIDEX_DEFINE_BOOST_DISJOINT(A, B)                                                     \
  bool disjoint(const A& a, const B& b) {                                                       \
    return boost::geometry::disjoint(detail::widen(detail::boost_operand(a)),                   \
                                     detail::widen(detail::boost_operand(b)));                  \
  }
#define MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS(A, B)                                      \
  MERIDEX_DEFINE_BOOST_DISJOINT(A, B)                                                           \
  bool intersects(const A& a, const B& b) { return !disjoint(a, b); }
