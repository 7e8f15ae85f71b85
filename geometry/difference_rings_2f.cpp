// Difference (first minus second) of two areal 2f geometries through Boost.Geometry's overlay:
// boxes, rings and rotated rectangles as first argument.
// Boxes take part as boxes, except that two boxes are both turned into rings.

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
  X(Rect2f, Polygon2f) X(Rect2f, Ring2f) X(Rect2f, RotateRect2f)       \
  X(Ring2f, Ring2f) X(Ring2f, MultiPolygon2f) X(Ring2f, Polygon2f) X(Ring2f, Rect2f)              \
  X(Ring2f, RotateRect2f) X(RotateRect2f, RotateRect2f) X(RotateRect2f, Polygon2f)                \
  X(RotateRect2f, Rect2f) X(RotateRect2f, Ring2f)

#define MERIDEX_DEFINE(A, B)                                         \
  void difference(const A& a, const B& b, MultiPolygon2f& out) { \
    support::overlay_append(a, b, out, Subtract());                  \
  }
MERIDEX_DIFFERENCE_2F(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

void difference(const Rect2f& a, const Rect2f& b, MultiPolygon2f& out) {
  support::check_input(a);
  support::check_input(b);
  support::overlay_append(a.to_ring(), b.to_ring(), out, Subtract());
}

}  // namespace geometry
}  // namespace meridex
