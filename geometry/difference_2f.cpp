// Difference (first minus second) of two areal 2f geometries through Boost.Geometry's overlay.
// Multi-polygons and polygons as first argument; boxes take part as boxes.

// Boost's rescaling policy trips GCC's maybe-uninitialized analysis at -O3 (a false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry/algorithms/difference.hpp>
#pragma GCC diagnostic pop

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"
#include "set_operations_support.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {
namespace {

struct Subtract {
  template <class A, class B, class Out>
  void operator()(const A& a, const B& b, Out& out) const {
    boost::geometry::difference(a, b, out);
  }
};

}  // namespace

#define MERIDEX_DIFFERENCE_2F(X) \
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f)          \
  X(Polygon2f, Polygon2f) X(Polygon2f, MultiPolygon2f) X(Polygon2f, Rect2f) X(Polygon2f, Ring2f)  \
  X(Polygon2f, RotateRect2f)

#define MERIDEX_DEFINE(A, B)                                         \
  void difference(const A& a, const B& b, MultiPolygon2f& out) { \
    support::overlay_append(a, b, out, Subtract());                  \
  }
MERIDEX_DIFFERENCE_2F(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
