// Symmetric difference of two areal float geometries: A - B and B - A through Boost.Geometry's
// difference, side by side (overlay_operation.h).

#define MERIDEX_OVERLAY_SYM_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B)                                          \
  MERIDEX_DEFINE_OVERLAY_APPEND(sym_difference, MultiPolygon2f, A, B) \
  MERIDEX_DEFINE_OVERLAY_RETURN(sym_difference, MultiPolygon2f, A, B)
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DEFINE, 2f)
MERIDEX_OVERLAY_MULTI_POLYGON_FIRST_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
