// Union of two areal float geometries through Boost.Geometry's overlay.

#define MERIDEX_OVERLAY_UNION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_PAIRS(X) \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f) \
  X(Polygon2f, MultiPolygon2f) X(Polygon2f, Polygon2f) X(Polygon2f, Ring2f)                       \
  X(Ring2f, MultiPolygon2f) X(Ring2f, Polygon2f) X(Ring2f, Ring2f)

#define MERIDEX_DEFINE(A, B)                                    \
  MERIDEX_DEFINE_OVERLAY_APPEND(union_areal, MultiPolygon2f, A, B) \
  MERIDEX_DEFINE_OVERLAY_RETURN(union_areal, MultiPolygon2f, A, B)
MERIDEX_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE
#undef MERIDEX_PAIRS

}  // namespace geometry
}  // namespace meridex
