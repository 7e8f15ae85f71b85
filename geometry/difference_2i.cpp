// Difference (first minus second) of two areal 2i geometries through Boost.Geometry's overlay.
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

#define MERIDEX_DIFFERENCE_2I(X) \
  X(Polygon2i, Polygon2i) X(Polygon2i, Rect2i) X(Polygon2i, Ring2i) X(Polygon2i, RotateRect2i)     \
  X(Rect2i, Polygon2i) X(Rect2i, Ring2i) X(Rect2i, RotateRect2i) X(Ring2i, Ring2i)                \
  X(Ring2i, Polygon2i) X(Ring2i, Rect2i) X(Ring2i, RotateRect2i) X(RotateRect2i, RotateRect2i)    \
  X(RotateRect2i, Polygon2i) X(RotateRect2i, Rect2i) X(RotateRect2i, Ring2i)

#define MERIDEX_DEFINE(A, B)                                         \
  void difference(const A& a, const B& b, MultiPolygon2i& out) { \
    support::overlay_append(a, b, out, Subtract());                  \
  }
MERIDEX_DIFFERENCE_2I(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

void difference(const Rect2i& a, const Rect2i& b, MultiPolygon2i& out) {
  support::check_input(a);
  support::check_input(b);
  support::overlay_append(a.to_ring(), b.to_ring(), out, Subtract());
}

}  // namespace geometry
}  // namespace meridex
