#pragma once
// The common start of the set-operation sources, which are split per coordinate type so that the
// heavy overlay code compiles in parallel. A source names its operation before including this
// header, with one of MERIDEX_OVERLAY_INTERSECTION, MERIDEX_OVERLAY_UNION,
// MERIDEX_OVERLAY_DIFFERENCE or MERIDEX_OVERLAY_SYM_DIFFERENCE, and gets that operation's Boost
// algorithm alone and MERIDEX_OVERLAY_FUNCTOR, the functor that hands it to the overlay protocol
// of set_operations_support.h. The symmetric difference is built from two differences.
//
// Each operation has a functor type of its own: the protocol's templates are instantiated per
// functor, and inline instantiations that shared one name across the sources would be merged by
// the linker into whichever body it kept (at -O0 every operation then ran the same algorithm).

// Boost's rescaling policy trips GCC's maybe-uninitialized analysis at -O3 (a false positive).
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#if defined(MERIDEX_OVERLAY_INTERSECTION)
#include <boost/geometry/algorithms/intersection.hpp>
#define MERIDEX_OVERLAY_ALGORITHM intersection
#define MERIDEX_OVERLAY_FUNCTOR IntersectionOverlay
#elif defined(MERIDEX_OVERLAY_UNION)
#include <boost/geometry/algorithms/union.hpp>
#define MERIDEX_OVERLAY_ALGORITHM union_
#define MERIDEX_OVERLAY_FUNCTOR UnionOverlay
#elif defined(MERIDEX_OVERLAY_DIFFERENCE)
#include <boost/geometry/algorithms/difference.hpp>
#define MERIDEX_OVERLAY_ALGORITHM difference
#define MERIDEX_OVERLAY_FUNCTOR DifferenceOverlay
#elif defined(MERIDEX_OVERLAY_SYM_DIFFERENCE)
#include <boost/geometry/algorithms/difference.hpp>
#define MERIDEX_OVERLAY_FUNCTOR SymDifferenceOverlay
#else
#error "name the overlay operation before including overlay_operation.h"
#endif
#pragma GCC diagnostic pop

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"
#include "set_operations_support.h"

// Holds for the rest of the including source: every function it defines must be declared in the
// public headers.
#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {
namespace support {

#if defined(MERIDEX_OVERLAY_SYM_DIFFERENCE)
// Boost's areal sym_difference unites A - B and B - A, and that union of pieces meeting only at
// the crossing points of the two boundaries drops whole pieces in a few percent of cases (1.74
// and 1.81 alike, also in double). The two differences never share interior points, so they are
// handed out side by side: the first difference's polygons, then the second's. Pieces that meet
// along an edge (inputs touching along an edge) stay separate polygons.
struct MERIDEX_OVERLAY_FUNCTOR {
  template <class A, class B, class Out>
  void operator()(const A& a, const B& b, Out& out) const {
    boost::geometry::difference(a, b, out);
    Out second;
    boost::geometry::difference(b, a, second);
    append_result(out, second);
  }
};
#else
struct MERIDEX_OVERLAY_FUNCTOR {
  template <class A, class B, class Out>
  void operator()(const A& a, const B& b, Out& out) const {
    boost::geometry::MERIDEX_OVERLAY_ALGORITHM(a, b, out);
  }
};
#undef MERIDEX_OVERLAY_ALGORITHM
#endif

}  // namespace support
}  // namespace geometry
}  // namespace meridex

// The two public forms of an overlay on one pair of argument types: NAME appends the result to
// `out`, return_NAME gives it by value.
#define MERIDEX_DEFINE_OVERLAY_APPEND(NAME, OUT, A, B)                        \
  void NAME(const A& a, const B& b, OUT& out) {                               \
    support::overlay_append(a, b, out, support::MERIDEX_OVERLAY_FUNCTOR());   \
  }
#define MERIDEX_DEFINE_OVERLAY_RETURN(NAME, OUT, A, B)                        \
  OUT return_##NAME(const A& a, const B& b) {                                 \
    return support::overlay_return<OUT>(a, b, support::MERIDEX_OVERLAY_FUNCTOR()); \
  }
