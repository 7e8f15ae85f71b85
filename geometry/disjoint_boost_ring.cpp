// disjoint and intersects of a Ring against the geometries Boost.Geometry answers.

#include "disjoint_boost.h"

namespace meridex {
namespace geometry {

MERIDEX_BOOST_ROW(MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS, Ring2f, 2f)
MERIDEX_BOOST_ROW(MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS, Ring2i, 2i)

}  // namespace geometry
}  // namespace meridex
