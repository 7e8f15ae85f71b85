// `distance` by Boost.Geometry from integer points, line strings and segments.

#include "detail/boost_distance.h"

namespace meridex {
namespace geometry {

MERIDEX_DISTANCE_BOOST_LINEAR_PAIRS(MERIDEX_DEFINE_BOOST_DISTANCE, 2i)

}  // namespace geometry
}  // namespace meridex
