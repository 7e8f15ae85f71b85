// touches of areal geometries: they meet, but only on their boundaries.

#include <boost/geometry/algorithms/touches.hpp>

#include "detail/exact_double.h"
#include "detail/widen.h"
#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/relate.h"

namespace meridex {
namespace geometry {

// Float geometries are judged on their exact double copies (see detail/exact_double.h), integer
// ones on widened copies (detail/widen.h).
#define MERIDEX_DEFINE_TOUCHES(A, B) \
  bool touches(const A& a, const B& b) {                                                      \
    return boost::geometry::touches(detail::exact(detail::widen(a)), detail::exact(detail::widen(b))); \
  }
MERIDEX_TOUCHES_PAIRS(MERIDEX_DEFINE_TOUCHES)
#undef MERIDEX_DEFINE_TOUCHES

}  // namespace geometry
}  // namespace meridex
