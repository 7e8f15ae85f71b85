// Intersection of two areal float geometries (polygons, rings, multi-polygons, rotated
// rectangles) through Boost.Geometry's overlay.

// Boost's rescaling policy trips GCC's maybe-uninitialized analysis at -O3 (a false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry/algorithms/intersection.hpp>
#pragma GCC diagnostic pop

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"
#include "set_operations_support.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {
namespace {

struct Intersect {
  template <class A, class B, class Out>
  void operator()(const A& a, const B& b, Out& out) const {
    boost::geometry::intersection(a, b, out);
  }
};

}  // namespace

#define MERIDEX_AREAL_INTERSECTION_2F(X)                                          \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f) \
  X(Polygon2f, Polygon2f) X(Polygon2f, MultiPolygon2f) X(Polygon2f, Ring2f)               \
  X(Polygon2f, RotateRect2f) X(Ring2f, Ring2f) X(Ring2f, MultiPolygon2f)                  \
  X(Ring2f, Polygon2f) X(Ring2f, RotateRect2f) X(RotateRect2f, RotateRect2f)              \
  X(RotateRect2f, Polygon2f) X(RotateRect2f, Ring2f)

#define MERIDEX_DEFINE(A, B)                                       \
  void intersection(const A& a, const B& b, MultiPolygon2f& out) { \
    support::overlay_append(a, b, out, Intersect());               \
  }
MERIDEX_AREAL_INTERSECTION_2F(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
