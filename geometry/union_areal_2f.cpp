// Union of two areal float geometries through Boost.Geometry's overlay.

#define MERIDEX_OVERLAY_UNION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B)                                             \
  MERIDEX_DEFINE_OVERLAY_APPEND(union_areal, MultiPolygon2f, A, B) \
  MERIDEX_DEFINE_OVERLAY_RETURN(union_areal, MultiPolygon2f, A, B)
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DEFINE, 2f)
MERIDEX_OVERLAY_MULTI_POLYGON_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
