// Ring repair (closure and orientation), duplicate removal and reversal, in place through
// Boost.Geometry; the return_ forms work on a copy.

#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/reverse.hpp>
#include <boost/geometry/algorithms/unique.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"

#pragma GCC diagnostic error "-Wmissing-declarations"

namespace meridex {
namespace geometry {

// Orientation is decided by Boost's signed area, summed in double also for integer rings.
#define MERIDEX_CORRECT_TYPES(X) X(Ring2f) X(Polygon2f) X(MultiPolygon2f) X(Ring2i) X(Polygon2i) X(MultiPolygon2i)
#define MERIDEX_DEFINE(G)                                                       \
  void correct(G& geometry) { boost::geometry::correct(geometry); }            \
  G return_correct(const G& geometry) {                                         \
    G copy(geometry);                                                           \
    correct(copy);                                                              \
    return copy;                                                                \
  }
MERIDEX_CORRECT_TYPES(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE
#undef MERIDEX_CORRECT_TYPES

// An ellipse is "corrected" into the form whose first semi-axis is the major one.
void correct(Ellipse2f& geometry) { geometry.correct(); }
Ellipse2f return_correct(const Ellipse2f& geometry) {
  Ellipse2f copy(geometry);
  copy.correct();
  return copy;
}

#define MERIDEX_EDIT_TYPES(X) \
  X(LineString2f) X(Ring2f) X(Polygon2f) X(MultiPolygon2f) X(LineString2i) X(Ring2i) X(Polygon2i)
#define MERIDEX_DEFINE(G)                                              \
  void unique(G& geometry) { boost::geometry::unique(geometry); }      \
  G return_unique(const G& geometry) {                                 \
    G copy(geometry);                                                  \
    boost::geometry::unique(copy);                                     \
    return copy;                                                       \
  }                                                                    \
  void reverse(G& geometry) { boost::geometry::reverse(geometry); }    \
  G return_reverse(const G& geometry) {                                \
    G copy(geometry);                                                  \
    boost::geometry::reverse(copy);                                    \
    return copy;                                                       \
  }
MERIDEX_EDIT_TYPES(MERIDEX_DEFINE)
#undef MERIDEX_DEFINE
#undef MERIDEX_EDIT_TYPES

}  // namespace geometry
}  // namespace meridex
