// disjoint and intersects of a Rect against the geometries Boost.Geometry answers.

#include "disjoint_boost.h"

namespace meridex {
namespace geometry {

MERIDEX_BOOST_ROW(MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS, Rect2f, 2f)
MERIDEX_BOOST_ROW(MERIDEX_DEFINE_BOOST_DISJOINT_AND_INTERSECTS, Rect2i, 2i)

}  // namespace geometry
}  // namespace meridex
