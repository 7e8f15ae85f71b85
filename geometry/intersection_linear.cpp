// Intersection of a line string with another line string or an areal geometry: the crossing and
// touching points that Boost.Geometry's turn computation reports.

#define MERIDEX_OVERLAY_INTERSECTION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE_2F(A, B)                                       \
  void intersection(const A& a, const B& b, MultiPoint2f& out) {      \
    support::overlay_append(a, b, out, support::MERIDEX_OVERLAY_FUNCTOR()); \
  }
#define MERIDEX_DEFINE_2I(A, B)                                       \
  void intersection(const A& a, const B& b, MultiPoint2i& out) {      \
    support::overlay_append(a, b, out, support::MERIDEX_OVERLAY_FUNCTOR()); \
  }
MERIDEX_INTERSECTION_LINEAR_PAIRS(MERIDEX_DEFINE_2F, 2f)
MERIDEX_INTERSECTION_LINEAR_PAIRS(MERIDEX_DEFINE_2I, 2i)
#undef MERIDEX_DEFINE_2F
#undef MERIDEX_DEFINE_2I

}  // namespace geometry
}  // namespace meridex
