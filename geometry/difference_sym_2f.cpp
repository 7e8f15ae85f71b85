// Symmetric difference of two areal float geometries: A - B and B - A through Boost.Geometry's
// difference.

#define MERIDEX_OVERLAY_DIFFERENCE
#include "overlay_operation.h"

namespace meridex {
namespace geometry {
namespace {

// Boost's areal sym_difference unites A - B and B - A, and that union of pieces meeting only at
// the crossing points of the two boundaries drops whole pieces in a few percent of cases (1.74
// and 1.81 alike, also in double). The two differences never share interior points, so they are
// handed out side by side: the first difference's polygons, then the second's. Pieces that meet
// along an edge (inputs touching along an edge) stay separate polygons.
struct SymDifferenceByParts {
  template <class A, class B, class Out>
  void operator()(const A& a, const B& b, Out& out) const {
    support::MERIDEX_OVERLAY_FUNCTOR()(a, b, out);
    Out second;
    support::MERIDEX_OVERLAY_FUNCTOR()(b, a, second);
    support::append_result(out, second);
  }
};

}  // namespace

#define MERIDEX_DEFINE(A, B)                                                           \
  void sym_difference(const A& a, const B& b, MultiPolygon2f& out) {                    \
    support::overlay_append(a, b, out, SymDifferenceByParts());                        \
  }                                                                                    \
  MultiPolygon2f return_sym_difference(const A& a, const B& b) {                        \
    return support::overlay_return<MultiPolygon2f>(a, b, SymDifferenceByParts());       \
  }
MERIDEX_OVERLAY_POLYGON_RING_PAIRS(MERIDEX_DEFINE, 2f)
MERIDEX_OVERLAY_MULTI_POLYGON_FIRST_PAIRS(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE

}  // namespace geometry
}  // namespace meridex
