// Douglas-Peucker simplification through Boost.Geometry (its distances are computed in floating
// point, also for integer coordinates).

#include <boost/geometry/algorithms/simplify.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {
namespace {

template <class G>
G simplified(const G& geometry, float max_distance) {
  G result;
  boost::geometry::simplify(geometry, result, max_distance);
  return result;
}

// The argument changes only once the simplified copy exists (swaps do not throw).
template <class Line>
void replace_points(Line& geometry, Line& result) {
  geometry.swap(result);
}
void replace_points(Polygon2f& geometry, Polygon2f& result) {
  geometry.outer.swap(result.outer);
  geometry.inners.swap(result.inners);
}
void replace_points(Polygon2i& geometry, Polygon2i& result) {
  geometry.outer.swap(result.outer);
  geometry.inners.swap(result.inners);
}

}  // namespace

#define MERIDEX_SIMPLIFY_TYPES(X) X(LineString2f) X(Ring2f) X(Polygon2f) X(LineString2i) X(Ring2i) X(Polygon2i)

#define MERIDEX_DEFINE(G)                                        \
  void simplify(G& geometry, const float& max_distance) {       \
    G result = simplified(geometry, max_distance);              \
    replace_points(geometry, result);                           \
  }                                                             \
  G return_simplify(const G& geometry, const float& max_distance) { \
    return simplified(geometry, max_distance);                  \
  }
MERIDEX_SIMPLIFY_TYPES(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
