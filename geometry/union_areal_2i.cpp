// Union of two areal integer geometries through Boost.Geometry's overlay.

#define MERIDEX_OVERLAY_UNION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_PAIRS(X) \
  X(Polygon2i, Polygon2i) X(Polygon2i, Ring2i) X(Ring2i, Polygon2i) X(Ring2i, Ring2i)

#define MERIDEX_DEFINE(A, B)                                    \
  MERIDEX_DEFINE_OVERLAY_APPEND(union_areal, MultiPolygon2i, A, B) \
  MERIDEX_DEFINE_OVERLAY_RETURN(union_areal, MultiPolygon2i, A, B)
MERIDEX_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE
#undef MERIDEX_PAIRS

}  // namespace geometry
}  // namespace meridex
