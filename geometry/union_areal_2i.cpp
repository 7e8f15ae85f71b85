// Union of two areal integer geometries through Boost.Geometry's overlay.

#define MERIDEX_OVERLAY_UNION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_PAIRS(X) \
  X(Polygon2i, Polygon2i) X(Polygon2i, Ring2i) X(Ring2i, Polygon2i) X(Ring2i, Ring2i)

#define MERIDEX_DEFINE(A, B)                                                  \
  void union_areal(const A& a, const B& b, MultiPolygon2i& out) {                     \
    support::overlay_append(a, b, out, support::Overlay());                                 \
  }                                                                           \
  MultiPolygon2i return_union_areal(const A& a, const B& b) {                         \
    return support::overlay_return<MultiPolygon2i>(a, b, support::Overlay());              \
  }
MERIDEX_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE
#undef MERIDEX_PAIRS

}  // namespace geometry
}  // namespace meridex
