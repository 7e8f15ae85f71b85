// touches of areal geometries: they meet, but only on their boundaries.

#include <boost/geometry/algorithms/touches.hpp>

#include "detail/widen.h"
#include "meridex/geometry/boost_adapt.h"
#include "meridex/geometry/relate.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE_TOUCHES(A, B) \
  bool touches(const A& a, const B& b) { return boost::geometry::touches(detail::widen(a), detail::widen(b)); }
MERIDEX_TOUCHES_PAIRS(MERIDEX_DEFINE_TOUCHES)
#undef MERIDEX_DEFINE_TOUCHES

}  // namespace geometry
}  // namespace meridex
