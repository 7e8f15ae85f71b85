// `covered_by` of float line strings, rings, polygons, multi-polygons and of the edges of boxes and
// rotated rectangles: Boost.Geometry's relate. One file per predicate and coordinate form, so
// that these heavy instantiations compile in parallel.

#include "detail/relate_containment.h"
#include "meridex/geometry/covered_by.h"

namespace meridex {
namespace geometry {

MERIDEX_CONTAINMENT_RELATE_PAIRS(MERIDEX_DEFINE_RELATE_COVERED_BY, 2f)
MERIDEX_CONTAINMENT_EDGE_PAIRS(MERIDEX_DEFINE_RELATE_COVERED_BY, 2f)
MERIDEX_CONTAINMENT_MULTI_POLYGON_PAIRS(MERIDEX_DEFINE_RELATE_COVERED_BY)
MERIDEX_DEFINE_RELATE_COVERED_BY(LineString2f, MultiPolygon2f)

}  // namespace geometry
}  // namespace meridex
