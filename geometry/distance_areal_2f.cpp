// `distance` by Boost.Geometry from float rings, polygons, boxes, rotated rectangles and
// multi-polygons.

#include "detail/boost_distance.h"

namespace meridex {
namespace geometry {

MERIDEX_DISTANCE_BOOST_AREAL_PAIRS(MERIDEX_DEFINE_BOOST_DISTANCE, 2f)
MERIDEX_DISTANCE_BOOST_MULTI_POLYGON_PAIRS(MERIDEX_DEFINE_BOOST_DISTANCE)

}  // namespace geometry
}  // namespace meridex
