// Symmetric difference of two areal integer geometries: A - B and B - A through Boost.Geometry's
// difference, side by side (overlay_operation.h).

#define MERIDEX_OVERLAY_SYM_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {

#define MERIDEX_DEFINE(A, B)                                          \
  MERIDEX_DEFINE_OVERLAY_APPEND(sym_difference, MultiPolygon2i, A, B) \
  MERIDEX_DEFINE_OVERLAY_RETURN(sym_difference, MultiPolygon2i, A, B)
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DEFINE, 2i)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
