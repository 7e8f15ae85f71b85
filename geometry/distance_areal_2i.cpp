// `distance` by Boost.Geometry from integer rings, polygons, boxes and rotated rectangles.

#include "detail/boost_distance.h"

namespace meridex {
namespace geometry {

MERIDEX_DISTANCE_BOOST_AREAL_PAIRS(MERIDEX_DEFINE_BOOST_DISTANCE, 2i)

}  // namespace geometry
}  // namespace meridex
