// Symmetric difference of two areal float geometries through Boost.Geometry's overlay.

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
  X(MultiPolygon2f, MultiPolygon2f) X(MultiPolygon2f, Polygon2f) X(MultiPolygon2f, Ring2f) \
  X(Polygon2f, Polygon2f) X(Polygon2f, Ring2f) X(Ring2f, Ring2f) X(Ring2f, Polygon2f)

#define MERIDEX_DEFINE(A, B)                                                  \
  void sym_difference(const A& a, const B& b, MultiPolygon2f& out) {                     \
    support::overlay_append(a, b, out, SymmetricDifference());                                 \
  }                                                                           \
  MultiPolygon2f return_sym_difference(const A& a, const B& b) {                         \
    return support::overlay_return<MultiPolygon2f>(a, b, SymmetricDifference());              \
  }
MERIDEX_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE
#undef MERIDEX_PAIRS

}  // namespace geometry
}  // namespace meridex
