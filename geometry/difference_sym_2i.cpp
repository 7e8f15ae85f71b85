// Symmetric difference of two areal integer geometries through Boost.Geometry's overlay.

// Boost's rescaling policy trips GCC's maybe-uninitialized analysis at -O3 (a false positive).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry/algorithms/sym_difference.hpp>
#pragma GCC diagnostic pop

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"
#include "set_operations_support.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {
namespace {

struct SymmetricDifference {
  template <class A, class B, class Out>
  void operator()(const A& a, const B& b, Out& out) const {
    boost::geometry::sym_difference(a, b, out);
  }
};

}  // namespace

#define MERIDEX_PAIRS(X) \
  X(Polygon2i, Polygon2i) X(Polygon2i, Ring2i) X(Ring2i, Ring2i) X(Ring2i, Polygon2i)

#define MERIDEX_DEFINE(A, B)                                                  \
  void sym_difference(const A& a, const B& b, MultiPolygon2i& out) {                     \
    support::overlay_append(a, b, out, SymmetricDifference());                                 \
  }                                                                           \
  MultiPolygon2i return_sym_difference(const A& a, const B& b) {                         \
    return support::overlay_return<MultiPolygon2i>(a, b, SymmetricDifference());              \
  }
MERIDEX_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE
#undef MERIDEX_PAIRS

}  // namespace geometry
}  // namespace meridex
