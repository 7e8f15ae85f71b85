// Union of two areal integer geometries through Boost.Geometry's overlay.

#define MERIDEX_OVERLAY_UNION
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B)                                             \
  MERIDEX_DEFINE_OVERLAY_APPEND(union_areal, MultiPolygon2i, A, B) \
  MERIDEX_DEFINE_OVERLAY_RETURN(union_areal, MultiPolygon2i, A, B)
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DEFINE, 2i)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
