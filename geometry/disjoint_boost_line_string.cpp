// disjoint and intersects of a LineString against the geometries Boost.Geometry answers.

#include "disjoint_boost.h"

namespace meridex {
namespace geometry {

MERIDEX_BOOST_ROW(MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS, LineString2f, 2f)
MERIDEX_BOOST_ROW(MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS, LineString2i, 2i)

}  // namespace geometry
}  // namespace meridex
