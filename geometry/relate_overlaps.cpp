// overlaps of areal geometries: the interiors meet and each has interior points outside the other.

#include <boost/geometry/algorithms/overlaps.hpp>

#include "detail/exact_double.h"
#include "detail/widen.h"
#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/relate.h"

namespace meridex {
namespace geometry {

// Float geometries are judged on their exact double copies (see detail/exact_double.h), integer
// ones on widened copies (detail/widen.h); float boxes are compared as they are.
#define MERIDEX_DEFINE_OVERLAPS(A, B) \
  bool overlaps(const A& a, const B& b) {                                                     \
    return boost::geometry::overlaps(detail::exact(detail::widen(a)), detail::exact(detail::widen(b))); \
  }
MERIDEX_OVERLAPS_PAIRS(MERIDEX_DEFINE_OVERLAPS)
#undef MERIDEX_DEFINE_OVERLAPS

}  // namespace geometry
}  // namespace meridex
